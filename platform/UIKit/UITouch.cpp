/*
 * Converts a touch's stored window positions into a view's coordinates on request.
 */
#include "UIKit/UITouch.h"

#include "UIKit/UIView.h"
#include "UIKit/UIWindow.h"

// Defined here, where the view and window types its references release are complete.
UITouch::~UITouch() = default;

CGPoint UITouch::locationInView(const UIView* view) const
{
    if (!view)
        return locationInWindow_;
    return view->convertPointFromView(locationInWindow_, nullptr);
}

CGPoint UITouch::previousLocationInView(const UIView* view) const
{
    if (!view)
        return previousLocationInWindow_;
    return view->convertPointFromView(previousLocationInWindow_, nullptr);
}
