#include "UIKit/UIApplicationRun.h"

#include "Foundation/NSRunLoop.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UIWindow.h"
#include "backend/Report.h"

UIApplicationRun::UIApplicationRun(UIApplication* application, backend::Backend& host)
    : application_(application), host_(host)
{
    host_.setEventHandler(this);
}

UIApplicationRun::~UIApplicationRun()
{
    host_.setEventHandler(nullptr);
}

void UIApplicationRun::displayPass()
{
    UIWindow* window = application_->keyWindow();
    if (window) {
        window->layoutIfNeeded();
        window->displayIfNeeded();
    }
    if (CALayer::compositeGeneration() == composedGeneration_)
        return;
    composedGeneration_ = CALayer::compositeGeneration();
    const CGRect screen = UIScreen::mainScreen()->bounds();
    renderer_.render(window && !window->isHidden() ? window->layer() : nullptr,
                     static_cast<int>(screen.size.width), static_cast<int>(screen.size.height));
    host_.present(renderer_.image());
}

bool UIApplicationRun::capture(const std::string& path, std::string& failure)
{
    displayPass();
    return renderer_.writePNG(path, failure);
}

void UIApplicationRun::touchInput(const backend::TouchInput& input)
{
    touchTracker_.touchInput(input);
}

void UIApplicationRun::wheelInput(const backend::WheelInput& input)
{
    const CGPoint location = CGPointMake(input.x, input.y);
    UIWindow* window = application_->keyWindow();
    // A pinch under way keeps the wheel until its fingers lift.
    if (window && !wheelPinch_.isDown())
        for (UIView* view = window->hitTest(window->convertPointFromView(location, nullptr)); view;
             view = view->superview())
            if (view->scrollWheel(view->convertPointFromView(location, nullptr), input.notches))
                return;
    wheelPinch_.turn(input.notches);
}

void UIApplicationRun::forgetTouches()
{
    wheelPinch_.forget();
    touchTracker_.forgetTouches();
}

void UIApplicationRun::quitRequested()
{
    NSRunLoop::mainRunLoop()->stop();
}

void UIApplicationRun::hostFailed(const std::string& reason)
{
    if (!hostFailed_)
        backend::reportError(reason);
    hostFailed_ = true;
    NSRunLoop::mainRunLoop()->stop();
}

void UIApplicationRun::captureRequested(const std::string& path)
{
    std::string failure;
    if (!capture(path, failure)) {
        backend::reportError("cannot write " + path + ": " + failure);
        captureFailed_ = true;
    }
}
