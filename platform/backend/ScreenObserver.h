#pragma once
// Something that looks at every screen the run shows, as it is shown: a
// recording of the run, say. The run loop calls it right after it hands a
// newly composed screen to the backend.

#include "backend/Backend.h"
#include "backend/Clock.h"

namespace backend {

class ScreenObserver {
public:
    virtual ~ScreenObserver() = default;
    // The screen as shown from `time` (the run's clock) on; its pixels are
    // valid during the call only.
    virtual void screenPresented(const ScreenImage& screen, Nanoseconds time) = 0;
};

}
