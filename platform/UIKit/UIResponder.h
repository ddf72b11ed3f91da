#pragma once
// An object that can handle touches and keys. What it does not handle goes
// on to its next responder. Keys go first to the first responder: the one
// responder, if any, that last became it and has not resigned.

#include "Foundation/NSSet.h"
#include "UIKit/UIKey.h"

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
    virtual void keyDown(const UIKey& key);

    virtual bool canBecomeFirstResponder() const { return false; }
    bool becomeFirstResponder();
    bool resignFirstResponder();
    bool isFirstResponder() const;
    // Platform: where the keys go, or none.
    static UIResponder* firstResponder();

protected:
    ~UIResponder() override;
};
