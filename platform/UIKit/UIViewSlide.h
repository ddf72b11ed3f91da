#pragma once
// Platform-only: a view sliding from one origin to another on the main run
// loop's clock, easing out, one step a screen refresh; then the completion.

#include "Foundation/NSTimer.h"
#include "UIKit/UIView.h"

#include <functional>

class UIViewSlide {
public:
    // The time a modal screen takes to slide in or out.
    static constexpr double modalDuration = 1.0 / 3.0;

    UIViewSlide() = default;
    ~UIViewSlide() { stop(); }
    UIViewSlide(const UIViewSlide&) = delete;
    UIViewSlide& operator=(const UIViewSlide&) = delete;

    // Moves the view to `from` now and to `to` over the duration; the view is
    // kept until the slide ends. A duration of 0 moves it at once.
    void start(UIView* view, CGPoint from, CGPoint to, double duration, std::function<void()> completion);
    bool isRunning() const { return timer_ && timer_->isValid(); }
    // Puts the view where the slide ends and runs the completion now.
    void finish();

private:
    void step();
    void stop();

    Ref<UIView> view_;
    CGPoint from_{};
    CGPoint to_{};
    backend::Nanoseconds start_ = 0;
    backend::Nanoseconds duration_ = 0;
    Ref<NSTimer> timer_;
    std::function<void()> completion_;
};
