#include "UIKit/UIWindow.h"

#include "UIKit/UIApplication.h"

void UIWindow::makeKeyAndVisible()
{
    UIApplication::sharedApplication()->keyWindow_ = this;
    setHidden(false);
}

bool UIWindow::isKeyWindow() const
{
    return UIApplication::sharedApplication()->keyWindow() == this;
}

UIWindow::~UIWindow()
{
    UIApplication* application = UIApplication::sharedApplication();
    if (application->keyWindow_ == this)
        application->keyWindow_ = nullptr;
}

void UIWindow::sendEvent(UIEvent*) {}
