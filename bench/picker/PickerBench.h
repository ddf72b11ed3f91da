#pragma once
// What the picker's benchmarks share: a photo of a phone's size written with
// libjpeg, a window with a presenting controller and its display pass, the
// run loop turned until something holds, and the longest gap between two
// frames of a timer at the screen's rate.

#include "Stopwatch.h"

#include "Foundation/NSTimer.h"
#include "UIKit/UIViewController.h"
#include "UIKit/UIWindow.h"

#include <filesystem>
#include <functional>

namespace bench {

// Smooth colour, so that it compresses as photos do.
void writeJPEG(const std::filesystem::path& path, int width, int height);

class FrameGaps {
public:
    FrameGaps();
    ~FrameGaps();
    void restart();
    double longest() const { return longest_; }

private:
    Stopwatch clock_;
    Ref<NSTimer> timer_;
    double last_ = 0;
    double longest_ = 0;
};

struct PickerScreen {
    Ref<UIWindow> window;
    Ref<UIViewController> presenter;
    PickerScreen();
    void displayPass();
};

// Runs the main run loop, with a display pass on each turn, until `done`
// holds right after a display pass. Throws std::runtime_error once it has
// waited runUntilLimitSeconds: a screen that never comes (as with a library
// of a single album, which the library benchmark waited on for ever) is a
// failed run, not a hang.
constexpr double runUntilLimitSeconds = 120;
void runUntil(PickerScreen& screen, const std::function<bool()>& done);

}
