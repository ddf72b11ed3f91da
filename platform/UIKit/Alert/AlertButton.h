#pragma once
// Platform-only: a button of an alert's row: translucent light glass over
// the alert's blue, with a white bold title; darker while held.

#include "UIKit/UIControl.h"

#include <string>

class AlertButton : public UIControl {
public:
    bool initWithTitle(std::string title);
    const std::string& title() const { return title_; }
    void drawRect(CGRect rect) override;

protected:
    ~AlertButton() override = default;

private:
    std::string title_;
};
