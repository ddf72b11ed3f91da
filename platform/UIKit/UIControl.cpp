/*
 * Turns touches into highlight changes and into actions sent to the registered targets. A touch
 * down highlights and sends at once, moves only update the highlight, and the lift picks the
 * inside or outside event by where the finger is. A cancelled touch sends nothing.
 */
#include "UIKit/UIControl.h"

#include "UIKit/UIEvent.h"

void UIControl::addTarget(NSObject* target, SEL action, UIControlEvents events)
{
    targetActions_.push_back({target, action, events});
}

void UIControl::removeTarget(NSObject* target)
{
    std::erase_if(targetActions_, [target](const TargetAction& entry) { return !target || entry.target == target; });
}

void UIControl::sendActionsForControlEvents(UIControlEvents events)
{
    // An action may let go of the last other reference to this control; this one holds it until
    // the loop ends.
    Ref<UIControl> keep(this);
    // An action may add targets: walk a copy.
    const std::vector<TargetAction> targetActions = targetActions_;
    for (const TargetAction& entry : targetActions)
        if (entry.events & events)
            entry.action.performOn(entry.target);
}

void UIControl::setHighlighted(bool highlighted)
{
    // Moves call this repeatedly, so only a real change costs a redraw.
    if (highlighted_ == highlighted)
        return;
    highlighted_ = highlighted;
    setNeedsDisplay();
}

bool UIControl::touchInside(UITouchSet* touches) const
{
    UITouch* touch = touches ? touches->anyObject() : nullptr;
    return touch && pointInside(touch->locationInView(this));
}

void UIControl::touchesBegan(UITouchSet*, UIEvent*)
{
    setHighlighted(true);
    sendActionsForControlEvents(UIControlEventTouchDown);
}

void UIControl::touchesMoved(UITouchSet* touches, UIEvent*)
{
    setHighlighted(touchInside(touches));
}

void UIControl::touchesEnded(UITouchSet* touches, UIEvent*)
{
    // Cleared before sending, so actions find the control no longer highlighted.
    setHighlighted(false);
    sendActionsForControlEvents(touchInside(touches) ? UIControlEventTouchUpInside : UIControlEventTouchUpOutside);
}

void UIControl::touchesCancelled(UITouchSet*, UIEvent*)
{
    setHighlighted(false);
}
