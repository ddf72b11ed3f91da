#pragma once
// What a run without a window plays, entry by entry: input for the handler
// at its time, or a cue, a moment at which whoever laid out the timeline acts
// itself (a touch script's capture, say, read above the seam). The headless
// backend plays it (headless/HeadlessBackend.h).

#include "backend/Backend.h"

#include <functional>
#include <variant>

namespace backend {

struct TimedInput {
    using Cue = std::function<void()>;
    Nanoseconds time = 0;   // since the play began; never before the entry above
    std::variant<TouchInput, WheelInput, Cue> input;
};

}
