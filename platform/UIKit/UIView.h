#pragma once
// A rectangle on the screen, backed by a layer, with subviews over it.

#include "CoreGraphics/CGGeometry.h"
#include "Foundation/Class.h"
#include "QuartzCore/CALayer.h"
#include "UIKit/NSCoder.h"
#include "UIKit/UIResponder.h"

#include <vector>

class UIViewController;
class UIWindow;

class UIView : public UIResponder, public CALayerDelegate {
public:
    virtual bool initWithFrame(CGRect frame);
    virtual bool initWithCoder(NSCoder* coder);

    // The class of the layer that backs each instance; a class method in
    // spirit, asked of the instance because C++ has no virtual class methods.
    virtual Class layerClass() const;
    CALayer* layer() const { return layer_; }

    CGRect frame() const { return frame_; }
    void setFrame(CGRect frame);
    CGRect bounds() const { return CGRectMake(0, 0, frame_.size.width, frame_.size.height); }

    UIView* superview() const { return superview_; }
    const std::vector<Ref<UIView>>& subviews() const { return subviews_; }
    // Moves the view here, in front of the others. Nothing happens to none,
    // to this view itself or to a view that holds this one.
    void addSubview(UIView* view);
    void removeFromSuperview();
    UIWindow* window() const;

    bool isHidden() const { return hidden_; }
    void setHidden(bool hidden);
    bool isUserInteractionEnabled() const { return userInteractionEnabled_; }
    void setUserInteractionEnabled(bool enabled) { userInteractionEnabled_ = enabled; }
    bool isMultipleTouchEnabled() const { return multipleTouchEnabled_; }
    void setMultipleTouchEnabled(bool enabled) { multipleTouchEnabled_ = enabled; }

    // Layout: a pass runs layoutSubviews on every view that needs it, outermost
    // first. A view needs layout when its size changes, when it is added to a
    // superview, and whenever setNeedsLayout asks for it.
    void setNeedsLayout() { needsLayout_ = true; }
    bool needsLayout() const { return needsLayout_; }
    void layoutIfNeeded();
    virtual void layoutSubviews() {}

    // Drawing: a view that draws its own pixels overrides drawRect.
    void setNeedsDisplay();
    virtual void drawRect(CGRect rect);
    // Draws every layer in the tree that needs it, this view's first.
    void displayIfNeeded();

    // Pixels per point of the view's layer: the screen's when the view is
    // made. Platform-only: the screen's scale changed (or the view was made
    // at another), so this view and every view inside it are laid out and
    // drawn again at the new one.
    CGFloat contentScaleFactor() const { return layer_ ? layer_->contentsScale() : 1; }
    void setContentScaleFactorOfTree(CGFloat scale);

    // Touches: the deepest visible, interactive view that contains the point.
    virtual UIView* hitTest(CGPoint point);
    bool pointInside(CGPoint point) const;
    CGPoint convertPointFromView(CGPoint point, const UIView* view) const;

    // The mouse wheel turned with the pointer over this view (the location in
    // its own coordinates), in notches, positive when the wheel turns away
    // from the user. A view that scrolls takes the turn and returns true;
    // otherwise it goes to the superview, and past the window it becomes a
    // pinch of the view under the centre.
    virtual bool scrollWheel(CGPoint location, CGFloat notches);

    // A controller's view passes what it does not handle to the controller.
    UIResponder* nextResponder() const override;
    UIViewController* viewController() const { return viewController_; }

protected:
    ~UIView() override;

private:
    friend class UIViewController;
    void drawLayer(CALayer* layer, CGContext* context) override;
    bool makeLayer();
    CGPoint originInWindow() const;

    Ref<CALayer> layer_;
    CGRect frame_{};
    UIView* superview_ = nullptr;
    std::vector<Ref<UIView>> subviews_;
    UIViewController* viewController_ = nullptr;   // set by the controller whose view this is
    bool hidden_ = false;
    bool userInteractionEnabled_ = true;
    bool multipleTouchEnabled_ = false;
    bool needsLayout_ = false;
};

// The context that drawRect draws into, while it draws.
CGContext* UIGraphicsGetCurrentContext();
