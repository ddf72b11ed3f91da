#pragma once
// One moment of touch input: every touch in contact, including those that
// begin, move or end with this event.

#include "UIKit/UIResponder.h"
#include "UIKit/UITouch.h"

class UIEvent : public NSObject {
public:
    UITouchSet* allTouches() const { return allTouches_; }
    double timestamp() const { return timestamp_; }

protected:
    ~UIEvent() override = default;

private:
    friend class UITouchTracker;

    Ref<UITouchSet> allTouches_;
    double timestamp_ = 0;
};
