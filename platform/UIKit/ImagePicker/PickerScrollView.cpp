/*
 * Scrolls, flings and focuses a column of content that subclasses measure and draw. Wheel, keys,
 * drags, flings and focus moves all end in setContentOffset, the one place where the offset is
 * changed and clamped. A touch starts as a possible tap, becomes a drag once it has moved far
 * enough, and may leave a timer behind that goes on scrolling until the speed is spent. The offset
 * links the two coordinate systems: it is added to a tap's position and subtracted when drawing.
 * The focus is kept as an index, so whoever changes the items must have it checked against the new
 * count.
 */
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
constexpr double focusRingWidth = 3;
constexpr struct {
    double red, green, blue;
} focusRingBlue{0.02, 0.45, 0.94};
}

bool PickerScrollView::initWithFrame(CGRect frame)
{
    if (!UIView::initWithFrame(frame))
        return false;
    layer()->setOpaque(true);
    setNeedsDisplay();
    return true;
}

// The momentum timer's block holds a bare pointer to this view, so the timer must be invalidated
// before the view goes.
PickerScrollView::~PickerScrollView()
{
    stopScrolling();
}

// Offsets are rounded to whole points and then clamped: content of 1000 in a view of 400 scrolls
// from 0 to 600, and content shorter than the view stays at 0. An unchanged offset asks for no
// redraw.
void PickerScrollView::setContentOffset(CGFloat offset)
{
    const CGFloat limit = std::max<CGFloat>(0, contentHeight() - frame().size.height);
    offset = std::clamp<CGFloat>(std::round(offset), 0, limit);
    if (offset == offset_)
        return;
    offset_ = offset;
    setNeedsDisplay();
}

// Moves by the nearer edge. In a view of 400 scrolled to 100, an item from 480 to 555 brings the
// offset to 155, while one already in full view changes nothing.
void PickerScrollView::scrollToShow(CGFloat top, CGFloat bottom)
{
    if (top < offset_)
        setContentOffset(top);
    else if (bottom > offset_ + frame().size.height)
        setContentOffset(bottom - frame().size.height);
}

void PickerScrollView::stopScrolling()
{
    // The local reference keeps the timer alive through invalidate even when this runs from the
    // timer's own block, by way of decelerate.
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
    // Distance counts in both directions, sideways too. lastY_ is left alone until the threshold
    // is passed, so the first scroll of a drag makes up the whole distance since the touch began.
    // Once dragging, small moves count as well.
    if (!dragging_ && std::hypot(here.x - touchStart_.x, here.y - touchStart_.y) < dragDistance)
        return;
    dragging_ = true;
    const double elapsed = touch->timestamp() - lastTime_;
    // Two events with the same timestamp would divide by zero, so the earlier speed is kept for
    // them.
    if (elapsed > 0)
        velocity_ = static_cast<CGFloat>((lastY_ - here.y) / elapsed);
    // A finger moving up has a falling y, which gives a positive distance and a larger offset.
    scrollBy(lastY_ - here.y);
    lastY_ = here.y;
    lastTime_ = touch->timestamp();
}

void PickerScrollView::touchesEnded(UITouchSet* touches, UIEvent*)
{
    if (!tracking_)
        return;
    // Cleared before any handler runs, so that isTouched() already answers false inside them.
    tracking_ = false;
    UITouch* touch = touches->anyObject();
    const CGPoint here = touch->locationInView(this);
    if (!dragging_) {
        // A finger that came down near the edge can lift outside the view without becoming a drag;
        // that is no tap.
        if (pointInside(here))
            tapped(CGPointMake(here.x, here.y + offset_));
        lifted();
        return;
    }
    // A finger that rested before lifting leaves no momentum.
    if (touch->timestamp() - lastTime_ <= 0.1 && std::abs(velocity_) >= stoppingSpeed) {
        // Steps are timed by the backend's clock, not by touch timestamps, so the first one needs
        // its starting point from the same clock.
        lastStep_ = backend::clock().now();
        momentum_ = Ref<NSTimer>(NSTimer::scheduledTimerWithTimeInterval(stepInterval, true, [this](NSTimer*) {
            decelerate();
        }));
    }
    // Called after the momentum has been set up, so the handler can tell from isDecelerating()
    // whether the view is still moving.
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

// The stored index may have outlived its item when the content shrank; it is then reported as
// none, without being cleared here.
std::optional<std::size_t> PickerScrollView::focusedItem() const
{
    if (focused_ && *focused_ >= itemCount())
        return std::nullopt;
    return focused_;
}

void PickerScrollView::setFocusedItem(std::optional<std::size_t> item)
{
    if (item && *item >= itemCount())
        item.reset();
    focused_ = item;
    if (focused_) {
        const CGRect rect = itemRect(*focused_);
        scrollToShow(rect.origin.y, rect.origin.y + rect.size.height);
    }
    setNeedsDisplay();
}

void PickerScrollView::keepWithinItems()
{
    // Setting the offset to itself clamps it to the new content height.
    setContentOffset(offset_);
    if (focused_ && *focused_ >= itemCount())
        focused_.reset();
    setNeedsDisplay();
}

void PickerScrollView::itemChosen(std::size_t item)
{
    if (tapHandler_)
        tapHandler_(item);
}

void PickerScrollView::moveFocus(long by)
{
    const std::size_t count = itemCount();
    if (count == 0)
        return;
    const std::optional<std::size_t> from = focusedItem();
    if (!from) {
        setFocusedItem(0);
        return;
    }
    // Signed, because a step up from the first row goes below zero. A move that would leave the
    // items is dropped whole, not shortened: with 10 squares, four to a row, down from 7 would be
    // 11 and the focus stays on 7.
    const long to = static_cast<long>(*from) + by;
    if (to >= 0 && to < static_cast<long>(count))
        setFocusedItem(static_cast<std::size_t>(to));
}

void PickerScrollView::keyDown(const UIKey& key)
{
    const auto perRow = static_cast<long>(itemsPerRow());
    // Left and right move along a row of squares; in a list of rows they
    // only put the focus on the first.
    const bool sideways = perRow > 1 || !focusedItem();
    if (key.is(UIKeyboardHIDUsageKeyboardUpArrow))
        moveFocus(-perRow);
    else if (key.is(UIKeyboardHIDUsageKeyboardDownArrow))
        moveFocus(perRow);
    else if (key.is(UIKeyboardHIDUsageKeyboardLeftArrow) && sideways)
        moveFocus(-1);
    else if (key.is(UIKeyboardHIDUsageKeyboardRightArrow) && sideways)
        moveFocus(1);
    else if (key.is(UIKeyboardHIDUsageKeyboardReturnOrEnter) || key.is(UIKeyboardHIDUsageKeypadEnter) ||
             key.is(UIKeyboardHIDUsageKeyboardSpacebar)) {
        if (const std::optional<std::size_t> item = focusedItem())
            itemChosen(*item);
        // Returns ahead of stopScrolling, so choosing an item, or pressing Return with no focus,
        // does not itself end a fling.
        return;
    } else if (key.is(UIKeyboardHIDUsageKeyboardPageUp))
        scrollBy(-frame().size.height);
    else if (key.is(UIKeyboardHIDUsageKeyboardPageDown))
        scrollBy(frame().size.height);
    else if (key.is(UIKeyboardHIDUsageKeyboardHome))
        setContentOffset(0);
    else if (key.is(UIKeyboardHIDUsageKeyboardEnd))
        setContentOffset(contentHeight());
    else {
        // Keys without a use here go to the base class and leave a fling running, among them left
        // and right in a list that already has a focus.
        UIView::keyDown(key);
        return;
    }
    // A scroll by key takes over from a fling still going.
    stopScrolling();
}

// Both distance and slowing follow the time that really passed, so a late timer does not change
// how the speed fades. At 1000 points a second, a step of 1/60 second scrolls about 17 points and
// leaves about 951; after a full second 50 would be left.
void PickerScrollView::decelerate()
{
    const backend::Nanoseconds now = backend::clock().now();
    const double seconds = static_cast<double>(now - lastStep_) / 1e9;
    lastStep_ = now;
    const CGFloat before = offset_;
    scrollBy(static_cast<CGFloat>(velocity_ * seconds));
    velocity_ = static_cast<CGFloat>(velocity_ * std::pow(decelerationPerSecond, seconds));
    // An offset that did not change means the end of the content was reached, or the step rounded
    // to nothing: at 25 points a second, 1/60 second is only 0.42 points.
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
    // Drawn after the content so that the ring lies on top, and inside the same translation, since
    // itemRect is in the content's coordinates.
    if (const std::optional<std::size_t> item = focusedItem()) {
        const CGRect ring = itemRect(*item);
        // Half the line's width, so that the stroke's outer edge meets the item's border and does
        // not run into its neighbours.
        const auto inset = static_cast<CGFloat>(focusRingWidth / 2);
        addRoundedRectangle(cairo,
                            CGRectMake(ring.origin.x + inset, ring.origin.y + inset, ring.size.width - 2 * inset,
                                       ring.size.height - 2 * inset),
                            4);
        cairo_set_source_rgb(cairo, focusRingBlue.red, focusRingBlue.green, focusRingBlue.blue);
        cairo_set_line_width(cairo, focusRingWidth);
        cairo_stroke(cairo);
    }
    cairo_restore(cairo);
}
