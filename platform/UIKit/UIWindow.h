#pragma once
// The view at the root of what the screen shows.

#include "UIKit/UIView.h"

class UIEvent;

class UIWindow : public UIView {
public:
    void makeKeyAndVisible();
    bool isKeyWindow() const;
    // Delivers the touches of an event that changed in this window to the views
    // they belong to: each view once per phase, with its own changed touches.
    virtual void sendEvent(UIEvent* event);

protected:
    ~UIWindow() override;
};
