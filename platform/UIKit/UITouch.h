#pragma once
// A finger on the screen, from the moment it comes down until it lifts.

#include "CoreGraphics/CGGeometry.h"
#include "Foundation/NSObject.h"

class UIView;
class UIWindow;

enum class UITouchPhase { began, moved, stationary, ended, cancelled };

class UITouch : public NSObject {
public:
    UITouchPhase phase() const { return phase_; }
    unsigned tapCount() const { return tapCount_; }
    // The view the touch came down in; it keeps the touch for its whole life.
    UIView* view() const { return view_; }
    UIWindow* window() const { return window_; }
    double timestamp() const { return timestamp_; }

    // The position in the view's coordinates; none: in the window's.
    CGPoint locationInView(const UIView* view) const;
    CGPoint previousLocationInView(const UIView* view) const;

protected:
    ~UITouch() override;

private:
    friend class UITouchTracker;

    UITouchPhase phase_ = UITouchPhase::began;
    unsigned tapCount_ = 1;
    // Held, so that a touch the application keeps never points at a view or a
    // window that went while the finger was down.
    Ref<UIView> view_;
    Ref<UIWindow> window_;
    CGPoint locationInWindow_{};
    CGPoint previousLocationInWindow_{};
    double timestamp_ = 0;
};
