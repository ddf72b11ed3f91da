#pragma once
// Platform-only: turns the fingers the host reports into touches and events,
// and hands them to the views of the key window.

#include "UIKit/UITouch.h"
#include "backend/Backend.h"

#include <cstdint>
#include <optional>
#include <vector>

class UITouchTracker {
public:
    UITouchTracker() = default;
    UITouchTracker(const UITouchTracker&) = delete;
    UITouchTracker& operator=(const UITouchTracker&) = delete;

    // One input makes at most one event. Fingers that land on no view, a
    // second finger on a view that takes one touch only, and fingers the
    // tracker does not know are left out.
    void touchInput(const backend::TouchInput& input);

    std::size_t touchesInContact() const { return contacts_.size(); }
    // Drops the touches in contact without telling anyone: the end of a run.
    void forgetTouches();

private:
    struct Contact {
        std::int64_t finger;
        Ref<UITouch> touch;
    };
    struct Lift {
        backend::Nanoseconds time;
        CGPoint location;
        unsigned tapCount;
    };

    Ref<UITouch> touchDown(const backend::TouchPoint& point, backend::Nanoseconds now);
    unsigned tapCountAt(CGPoint location, backend::Nanoseconds now) const;
    Contact* contactOf(std::int64_t finger);
    void leaveContact(const std::vector<Ref<UITouch>>& lifted, backend::Nanoseconds now);

    std::vector<Contact> contacts_;   // in the order the fingers went down
    std::optional<Lift> lastLift_;
};
