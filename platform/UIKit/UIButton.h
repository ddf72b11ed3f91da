/*
 * A new title or highlight only asks for a redraw; drawRect reads both afresh, so neither needs
 * telling about the other.
 */
#pragma once
// A rounded button with a short title.

#include "UIKit/UIControl.h"

class UIButton : public UIControl {
public:
    bool initWithFrame(CGRect frame) override;
    bool initWithCoder(NSCoder* coder) override;

    NSString* title() const { return title_; }
    void setTitle(Ref<NSString> title);

    void drawRect(CGRect rect) override;

protected:
    ~UIButton() override = default;

private:
    Ref<NSString> title_;
};
