#pragma once
// An object that can handle touches. What it does not handle goes on to its
// next responder.

#include "Foundation/NSSet.h"

class UITouch;
class UIEvent;

using UITouchSet = NSSet<UITouch>;

class UIResponder : public NSObject {
public:
    virtual UIResponder* nextResponder() const { return nullptr; }

    virtual void touchesBegan(UITouchSet* touches, UIEvent* event);
    virtual void touchesMoved(UITouchSet* touches, UIEvent* event);
    virtual void touchesEnded(UITouchSet* touches, UIEvent* event);
    virtual void touchesCancelled(UITouchSet* touches, UIEvent* event);

protected:
    ~UIResponder() override = default;
};
