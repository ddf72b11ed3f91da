#pragma once
// A message the user must see before going on: a rounded, translucent
// dark-blue panel in the middle of the screen over the dimmed rest, with a
// title, a message wrapped to the panel and a row of buttons (here, the one
// that dismisses it). Shown, it covers the key window: the views beneath
// get no touches, and it takes the keyboard, where Return, Enter and Escape
// work its button as a tap does.

#include "Foundation/NSString.h"
#include "UIKit/Alert/AlertButton.h"
#include "UIKit/UIView.h"

class UIAlertView : public UIView {
public:
    bool initWithTitle(NSString* title, NSString* message, NSString* cancelButtonTitle);

    NSString* title() const { return title_; }
    NSString* message() const { return message_; }

    // Over everything else in the key window.
    void show();
    // Takes the alert away; there is only the one button, index 0.
    void dismissWithClickedButtonIndex(int buttonIndex, bool animated);
    bool isVisible() const { return superview() != nullptr; }

    // Platform: where the panel and its button are, in the alert's (the
    // window's) coordinates, once laid out.
    CGRect panelFrame() const { return panel_; }
    CGRect cancelButtonFrame() const;

    void layoutSubviews() override;
    void drawRect(CGRect rect) override;

    // Touches that miss the button end here, not beneath.
    void touchesBegan(UITouchSet*, UIEvent*) override {}
    void touchesMoved(UITouchSet*, UIEvent*) override {}
    void touchesEnded(UITouchSet*, UIEvent*) override {}
    void touchesCancelled(UITouchSet*, UIEvent*) override {}
    bool canBecomeFirstResponder() const override { return true; }
    void keyDown(const UIKey& key) override;

protected:
    ~UIAlertView() override = default;

private:
    void cancelTapped();

    Ref<NSString> title_;
    Ref<NSString> message_;
    Ref<AlertButton> cancelButton_;
    CGRect panel_{};
    CGFloat titleHeight_ = 0;
};
