/*
 * Moves a view along a straight line by setting its frame on each tick of a repeating timer. The
 * position comes from the time elapsed, not from a count of ticks, so late ticks do not lengthen
 * the slide. Whether time runs out, the duration is 0 or the owner cuts it short, the end goes
 * through finish().
 */
#include "UIKit/UIViewSlide.h"

#include "Foundation/NSTimer.h"

#include <algorithm>

namespace {
constexpr double refreshInterval = 1.0 / 60.0;

CGPoint between(CGPoint from, CGPoint to, double progress)
{
    // Ease out: fast at first, settling at the end.
    const double eased = 1.0 - (1.0 - progress) * (1.0 - progress) * (1.0 - progress);
    return CGPointMake(static_cast<CGFloat>(from.x + (to.x - from.x) * eased),
                       static_cast<CGFloat>(from.y + (to.y - from.y) * eased));
}

void moveTo(UIView* view, CGPoint origin)
{
    CGRect frame = view->frame();
    frame.origin = origin;
    view->setFrame(frame);
}
}

void UIViewSlide::start(UIView* view, CGPoint from, CGPoint to, double duration, std::function<void()> completion)
{
    stop();
    view_ = Ref<UIView>(view);
    from_ = from;
    to_ = to;
    completion_ = std::move(completion);
    start_ = backend::clock().now();
    duration_ = backend::toNanoseconds(duration);
    if (duration_ == 0) {
        finish();
        return;
    }
    moveTo(view_, from_);
    timer_ = Ref<NSTimer>(NSTimer::scheduledTimerWithTimeInterval(refreshInterval, true, [this](NSTimer*) { step(); }));
}

void UIViewSlide::step()
{
    const backend::Nanoseconds elapsed = backend::clock().now() - start_;
    if (elapsed >= duration_) {
        finish();
        return;
    }
    moveTo(view_, between(from_, to_, static_cast<double>(elapsed) / static_cast<double>(duration_)));
}

void UIViewSlide::finish()
{
    // An empty view_ means that no slide is pending, so a second call does not run the completion
    // again.
    if (!view_)
        return;
    moveTo(view_, to_);
    stop();
    // View and completion move into locals first: the completion may start a new slide, or drop
    // the last reference to this object's owner, so no member is touched after it.
    Ref<UIView> view = std::move(view_);
    if (std::function<void()> completion = std::move(completion_))
        completion();
}

void UIViewSlide::stop()
{
    if (Ref<NSTimer> timer = std::move(timer_))
        timer->invalidate();
}
