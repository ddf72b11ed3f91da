/*
 * Turns each host input into changes to the touches in contact, then into one event for the
 * windows concerned. A finger going down is hit-tested in the key window and gets a touch; later
 * input finds that touch by finger number and updates it. Lifted or cancelled touches leave the
 * contact list before the event is sent, and the last lift is remembered to count taps.
 */
#include "UIKit/UITouchTracker.h"

#include "UIKit/UIApplication.h"
#include "UIKit/UIEvent.h"
#include "UIKit/UIWindow.h"

#include <algorithm>
#include <cmath>

namespace {

// A finger that comes down this soon after the last lift, and this near to
// it, continues that tap sequence: a double tap, a triple tap.
constexpr backend::Nanoseconds multipleTapInterval = 350'000'000;
constexpr CGFloat multipleTapDistance = 20;

double secondsOf(backend::Nanoseconds time)
{
    return static_cast<double>(time) / 1e9;
}

UITouchPhase touchPhaseOf(backend::TouchPhase phase)
{
    switch (phase) {
    case backend::TouchPhase::began:
        return UITouchPhase::began;
    case backend::TouchPhase::moved:
        return UITouchPhase::moved;
    case backend::TouchPhase::ended:
        return UITouchPhase::ended;
    case backend::TouchPhase::cancelled:
        return UITouchPhase::cancelled;
    }
    // A value outside the four cases cancels the touch instead of leaving it in contact.
    return UITouchPhase::cancelled;
}

bool contains(const std::vector<Ref<UITouch>>& touches, const UITouch* touch)
{
    return std::find(touches.begin(), touches.end(), touch) != touches.end();
}

}

void UITouchTracker::touchInput(const backend::TouchInput& input)
{
    // Read once, so all touches changed by this input and its event carry the same time.
    const backend::Nanoseconds now = backend::clock().now();
    const double timestamp = secondsOf(now);
    const UITouchPhase phase = touchPhaseOf(input.phase);

    std::vector<Ref<UITouch>> changed;
    for (const backend::TouchPoint& point : input.touches) {
        const CGPoint location = CGPointMake(point.x, point.y);
        if (phase == UITouchPhase::began) {
            if (Ref<UITouch> touch = touchDown(point, now)) {
                // Added at once, so a later point of the same input already sees this touch when
                // it asks whether the finger or the view is taken.
                contacts_.push_back({point.finger, touch});
                changed.push_back(touch);
            }
            continue;
        }
        Contact* contact = contactOf(point.finger);
        // Skips a finger that has no touch, and a finger listed twice in one input: its first
        // position counts.
        if (!contact || contains(changed, contact->touch))
            continue;
        UITouch& touch = *contact->touch;
        touch.phase_ = phase;
        // Must come before the new location is stored, or the previous one would be lost.
        touch.previousLocationInWindow_ = touch.locationInWindow_;
        touch.locationInWindow_ = location;
        touch.timestamp_ = timestamp;
        changed.push_back(contact->touch);
    }
    if (changed.empty())
        return;

    std::vector<Ref<UITouch>> all;
    std::vector<Ref<UIWindow>> windows;
    for (const Contact& contact : contacts_) {
        UITouch& touch = *contact.touch;
        if (!contains(changed, &touch)) {
            // A finger that did not change has its previous location set to its current one, so it
            // shows no movement in this event.
            touch.phase_ = UITouchPhase::stationary;
            touch.previousLocationInWindow_ = touch.locationInWindow_;
        } else if (std::find(windows.begin(), windows.end(), touch.window_) == windows.end()) {
            windows.push_back(touch.window_);
        }
        all.push_back(contact.touch);
    }
    Ref<UIEvent> event = alloc<UIEvent>();
    // Gathered before the lifted touches leave the list, so handlers still find them in the event.
    event->allTouches_ = UITouchSet::setWithObjects(all);
    event->timestamp_ = timestamp;

    // The tracker is up to date before any handler runs.
    if (phase == UITouchPhase::ended || phase == UITouchPhase::cancelled)
        leaveContact(changed, now);
    // A window gets the event once however many of its touches changed. The local references keep
    // windows and touches alive if a handler drops them.
    for (const Ref<UIWindow>& window : windows)
        window->sendEvent(event);
}

void UITouchTracker::forgetTouches()
{
    contacts_.clear();
    // Without this, the first tap of a following run could count as a double tap.
    lastLift_.reset();
}

Ref<UITouch> UITouchTracker::touchDown(const backend::TouchPoint& point, backend::Nanoseconds now)
{
    // Only a new touch looks at the key window; one already down stays with the window it began
    // in.
    UIWindow* window = UIApplication::sharedApplication()->keyWindow();
    if (!window || contactOf(point.finger))
        return nullptr;
    const CGPoint location = CGPointMake(point.x, point.y);
    UIView* view = window->hitTest(window->convertPointFromView(location, nullptr));
    if (!view)
        return nullptr;
    if (!view->isMultipleTouchEnabled() &&
        std::any_of(contacts_.begin(), contacts_.end(),
                    [view](const Contact& contact) { return contact.touch->view() == view; }))
        return nullptr;

    Ref<UITouch> touch = alloc<UITouch>();
    touch->phase_ = UITouchPhase::began;
    touch->tapCount_ = tapCountAt(location, now);
    touch->view_ = Ref<UIView>(view);
    touch->window_ = Ref<UIWindow>(window);
    touch->locationInWindow_ = location;
    touch->previousLocationInWindow_ = location;
    touch->timestamp_ = secondsOf(now);
    return touch;
}

// Measures from the last lift to this touch down, both limits included. After a single tap lifted
// at (100, 100), a finger down 300 ms later at (112, 116) is hypot(12, 16) = 20 away and gives 2;
// after 400 ms it gives 1.
unsigned UITouchTracker::tapCountAt(CGPoint location, backend::Nanoseconds now) const
{
    if (!lastLift_ || now - lastLift_->time > multipleTapInterval)
        return 1;
    const double dx = location.x - lastLift_->location.x;
    const double dy = location.y - lastLift_->location.y;
    return std::hypot(dx, dy) <= multipleTapDistance ? lastLift_->tapCount + 1 : 1;
}

// The pointer leads into contacts_ and is good only until an entry is added or removed.
UITouchTracker::Contact* UITouchTracker::contactOf(std::int64_t finger)
{
    auto found = std::find_if(contacts_.begin(), contacts_.end(),
                              [finger](const Contact& contact) { return contact.finger == finger; });
    return found == contacts_.end() ? nullptr : &*found;
}

// `lifted` must not be empty, which touchInput ensures by returning early. When several fingers
// lift together, the last one in the input sets the place and count for the next tap.
void UITouchTracker::leaveContact(const std::vector<Ref<UITouch>>& lifted, backend::Nanoseconds now)
{
    std::erase_if(contacts_, [&lifted](const Contact& contact) { return contains(lifted, contact.touch); });
    const UITouch& last = *lifted.back();
    // A cancelled touch was no tap: what follows starts a new sequence.
    if (last.phase() == UITouchPhase::ended)
        lastLift_ = Lift{now, last.locationInWindow_, last.tapCount_};
    else
        lastLift_.reset();
}
