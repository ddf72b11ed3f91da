/*
 * Tracks which window is key and hands an event's touches to their views. sendEvent() first sorts
 * the changed touches into groups by view and phase, then deliver() turns each group into one
 * touch call on its view. The application's key window is a plain pointer, which the destructor
 * clears.
 */
#include "UIKit/UIWindow.h"

#include "UIKit/UIApplication.h"
#include "UIKit/UIEvent.h"

#include <algorithm>
#include <vector>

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
    // Another window may have become key since; only this window's own claim is withdrawn.
    if (application->keyWindow_ == this)
        application->keyWindow_ = nullptr;
}

namespace {

// The touches of one view that changed the same way in an event.
struct ViewTouches {
    // Keeps the view alive until its turn, even if an earlier handler removes it from the tree.
    Ref<UIView> view;
    UITouchPhase phase;
    std::vector<Ref<UITouch>> touches;
};

void deliver(const ViewTouches& delivery, UIEvent* event)
{
    Ref<UITouchSet> touches = UITouchSet::setWithObjects(delivery.touches);
    switch (delivery.phase) {
    case UITouchPhase::began:
        delivery.view->touchesBegan(touches, event);
        break;
    case UITouchPhase::moved:
        delivery.view->touchesMoved(touches, event);
        break;
    case UITouchPhase::ended:
        delivery.view->touchesEnded(touches, event);
        break;
    case UITouchPhase::cancelled:
        delivery.view->touchesCancelled(touches, event);
        break;
    // sendEvent() leaves these touches out, so the case only completes the switch.
    case UITouchPhase::stationary:
        break;
    }
}

}

void UIWindow::sendEvent(UIEvent* event)
{
    // A handler may cause the caller's reference to be dropped while deliveries are still to come.
    Ref<UIEvent> keep(event);
    // Grouped first: a handler may change the view tree, and every view is
    // still told about the touches that were its own.
    std::vector<ViewTouches> deliveries;
    for (const Ref<UITouch>& touch : *event->allTouches()) {
        if (touch->phase() == UITouchPhase::stationary || touch->window() != this)
            continue;
        // Two moved fingers and one ended finger on the same view make two groups: a touchesMoved
        // with two touches and a touchesEnded with one. Groups go out in the order of their first
        // touch.
        auto same = std::find_if(deliveries.begin(), deliveries.end(), [&touch](const ViewTouches& delivery) {
            return delivery.view == touch->view() && delivery.phase == touch->phase();
        });
        if (same == deliveries.end())
            deliveries.push_back({Ref<UIView>(touch->view()), touch->phase(), {touch}});
        else
            same->touches.push_back(touch);
    }
    for (const ViewTouches& delivery : deliveries)
        deliver(delivery, event);
}
