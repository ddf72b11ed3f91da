#pragma once
// A view that sends actions to targets when the user works it.

#include "Foundation/SEL.h"
#include "UIKit/UIView.h"

#include <cstdint>
#include <vector>

using UIControlEvents = std::uint32_t;
constexpr UIControlEvents UIControlEventTouchDown = 1u << 0;
constexpr UIControlEvents UIControlEventTouchUpInside = 1u << 6;
constexpr UIControlEvents UIControlEventTouchUpOutside = 1u << 7;

class UIControl : public UIView {
public:
    // The control does not keep its targets: their owners do.
    void addTarget(NSObject* target, SEL action, UIControlEvents events);
    // Forgets every action for that target, or for every target when none; a
    // target that goes while its control may stay calls this.
    void removeTarget(NSObject* target);
    void sendActionsForControlEvents(UIControlEvents events);

    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool highlighted);

    void touchesBegan(UITouchSet* touches, UIEvent* event) override;
    void touchesMoved(UITouchSet* touches, UIEvent* event) override;
    void touchesEnded(UITouchSet* touches, UIEvent* event) override;
    void touchesCancelled(UITouchSet* touches, UIEvent* event) override;

protected:
    ~UIControl() override = default;

private:
    bool touchInside(UITouchSet* touches) const;

    struct TargetAction {
        NSObject* target;
        SEL action;
        UIControlEvents events;
    };
    std::vector<TargetAction> targetActions_;
    bool highlighted_ = false;
};
