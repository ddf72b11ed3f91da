#include "UIKit/ImagePicker/PickerScrollView.h"

#include "UIKit/CairoDrawing.h"
#include "UIKit/UIEvent.h"

#include <algorithm>
#include <cmath>

namespace {
// A touch that moves this far is a drag, not a tap.
constexpr CGFloat dragDistance = 10;
// Momentum: the speed left after each second, and the speed where it stops.
constexpr double decelerationPerSecond = 0.05;
constexpr double stoppingSpeed = 20;
constexpr double stepInterval = 1.0 / 60.0;
constexpr CGFloat pointsPerNotch = 40;
}

bool PickerScrollView::initWithFrame(CGRect frame)
{
    if (!UIView::initWithFrame(frame))
        return false;
    layer()->setOpaque(true);
    setNeedsDisplay();
    return true;
}

PickerScrollView::~PickerScrollView()
{
    stopScrolling();
}

void PickerScrollView::setContentOffset(CGFloat offset)
{
    const CGFloat limit = std::max<CGFloat>(0, contentHeight() - frame().size.height);
    offset = std::clamp<CGFloat>(std::round(offset), 0, limit);
    if (offset == offset_)
        return;
    offset_ = offset;
    setNeedsDisplay();
}

void PickerScrollView::scrollToShow(CGFloat top, CGFloat bottom)
{
    if (top < offset_)
        setContentOffset(top);
    else if (bottom > offset_ + frame().size.height)
        setContentOffset(bottom - frame().size.height);
}

void PickerScrollView::stopScrolling()
{
    if (Ref<NSTimer> timer = std::move(momentum_))
        timer->invalidate();
    velocity_ = 0;
}

void PickerScrollView::touchesBegan(UITouchSet* touches, UIEvent*)
{
    UITouch* touch = touches->anyObject();
    stopScrolling();
    tracking_ = true;
    dragging_ = false;
    touchStart_ = touch->locationInView(this);
    lastY_ = touchStart_.y;
    lastTime_ = touch->timestamp();
}

void PickerScrollView::touchesMoved(UITouchSet* touches, UIEvent*)
{
    if (!tracking_)
        return;
    UITouch* touch = touches->anyObject();
    const CGPoint here = touch->locationInView(this);
    if (!dragging_ && std::hypot(here.x - touchStart_.x, here.y - touchStart_.y) < dragDistance)
        return;
    dragging_ = true;
    const double elapsed = touch->timestamp() - lastTime_;
    if (elapsed > 0)
        velocity_ = static_cast<CGFloat>((lastY_ - here.y) / elapsed);
    scrollBy(lastY_ - here.y);
    lastY_ = here.y;
    lastTime_ = touch->timestamp();
}

void PickerScrollView::touchesEnded(UITouchSet* touches, UIEvent*)
{
    if (!tracking_)
        return;
    tracking_ = false;
    UITouch* touch = touches->anyObject();
    const CGPoint here = touch->locationInView(this);
    if (!dragging_) {
        if (pointInside(here))
            tapped(CGPointMake(here.x, here.y + offset_));
        lifted();
        return;
    }
    // A finger that rested before lifting leaves no momentum.
    if (touch->timestamp() - lastTime_ <= 0.1 && std::abs(velocity_) >= stoppingSpeed) {
        lastStep_ = backend::clock().now();
        momentum_ = Ref<NSTimer>(NSTimer::scheduledTimerWithTimeInterval(stepInterval, true, [this](NSTimer*) {
            decelerate();
        }));
    }
    lifted();
}

void PickerScrollView::touchesCancelled(UITouchSet*, UIEvent*)
{
    tracking_ = false;
    lifted();
}

void PickerScrollView::lifted()
{
    if (liftHandler_)
        liftHandler_();
}

bool PickerScrollView::scrollWheel(CGPoint, CGFloat notches)
{
    stopScrolling();
    // Turned away from the user, the wheel brings the content above into view.
    scrollBy(-notches * pointsPerNotch);
    return true;
}

void PickerScrollView::decelerate()
{
    const backend::Nanoseconds now = backend::clock().now();
    const double seconds = static_cast<double>(now - lastStep_) / 1e9;
    lastStep_ = now;
    const CGFloat before = offset_;
    scrollBy(static_cast<CGFloat>(velocity_ * seconds));
    velocity_ = static_cast<CGFloat>(velocity_ * std::pow(decelerationPerSecond, seconds));
    if (std::abs(velocity_) < stoppingSpeed || offset_ == before)
        stopScrolling();
}

void PickerScrollView::drawRect(CGRect rect)
{
    cairo_t* cairo = UIGraphicsGetCurrentCairo();
    if (!cairo)
        return;
    cairo_set_source_rgb(cairo, 1, 1, 1);
    cairo_paint(cairo);
    cairo_save(cairo);
    cairo_translate(cairo, 0, -offset_);
    drawContent(cairo, offset_, rect.size.height);
    cairo_restore(cairo);
}
