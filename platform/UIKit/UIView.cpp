/*
 * Keeps a tree of views and, beneath it, the tree of their layers. Subviews are owned through
 * subviews_, while superview_ is a plain pointer that addSubview, removeFromSuperview and the
 * destructor must keep true. Changes of size or parentage only mark views; layoutIfNeeded and
 * displayIfNeeded later walk down the tree to do the work. Drawing comes back from the layer
 * through drawLayer, and touches go down through hitTest and up through nextResponder.
 */
#include "UIKit/UIView.h"

#include "UIKit/UIScreen.h"
#include "UIKit/UIViewController.h"
#include "UIKit/UIWindow.h"

#include <algorithm>

namespace {
CGContext*& currentGraphicsContext()
{
    // One pointer shared by all threads, null except while drawLayer is running.
    static CGContext* context = nullptr;
    return context;
}
}

CGContext* UIGraphicsGetCurrentContext()
{
    return currentGraphicsContext();
}

bool UIView::makeLayer()
{
    // layerClass is virtual, so this runs from the init methods: in the constructor a subclass's
    // override would not be reached yet.
    Ref<NSObject> made = layerClass().alloc();
    auto* layer = dynamic_cast<CALayer*>(made.get());
    if (!layer || !layer->init())
        return false;
    layer_ = Ref<CALayer>(layer);
    layer_->setDelegate(this);
    layer_->setContentsScale(UIScreen::mainScreen()->scale());
    return true;
}

void UIView::setContentScaleFactorOfTree(CGFloat scale)
{
    if (layer_ && layer_->contentsScale() != scale) {
        layer_->setContentsScale(scale);
        setNeedsLayout();
    }
    for (const Ref<UIView>& subview : subviews_)
        subview->setContentScaleFactorOfTree(scale);
}

bool UIView::initWithFrame(CGRect frame)
{
    if (!UIResponder::init() || !makeLayer())
        return false;
    // Comes after makeLayer so that the layer receives the frame too.
    setFrame(frame);
    return true;
}

bool UIView::initWithCoder(NSCoder* coder)
{
    if (!UIResponder::init() || !makeLayer())
        return false;
    setFrame(coder->decodeCGRectForKey("frame"));
    setHidden(coder->decodeBoolForKey("hidden"));
    // A coder without this key leaves the default, true, in place.
    if (coder->containsValueForKey("userInteractionEnabled"))
        userInteractionEnabled_ = coder->decodeBoolForKey("userInteractionEnabled");
    multipleTouchEnabled_ = coder->decodeBoolForKey("multipleTouchEnabled");
    return true;
}

UIView::~UIView()
{
    // Subviews held elsewhere outlive this view and must not point back to it.
    for (const Ref<UIView>& subview : subviews_)
        subview->superview_ = nullptr;
    if (layer_)
        layer_->setDelegate(nullptr);
}

Class UIView::layerClass() const
{
    return classOf<CALayer>();
}

void UIView::setFrame(CGRect frame)
{
    // Compared before frame_ is overwritten; a mere move asks for no layout.
    const bool resized = !CGSizeEqualToSize(frame.size, frame_.size);
    frame_ = frame;
    if (layer_)
        layer_->setFrame(frame);
    if (resized)
        setNeedsLayout();
}

void UIView::addSubview(UIView* view)
{
    // A view inside itself would have no top: adding this view or one that
    // holds it does nothing.
    for (const UIView* above = this; above; above = above->superview_)
        if (above == view)
            return;
    if (!view)
        return;
    // The old superview may hold the last reference, which removeFromSuperview drops. Adding a
    // view again to the same superview brings it to the front: A, B, C becomes B, C, A.
    Ref<UIView> keep(view);
    view->removeFromSuperview();
    view->superview_ = this;
    subviews_.push_back(keep);
    if (layer_ && view->layer_)
        layer_->addSublayer(view->layer_);
    // A view kept aside while the screen's scale changed catches up.
    if (view->contentScaleFactor() != UIScreen::mainScreen()->scale())
        view->setContentScaleFactorOfTree(UIScreen::mainScreen()->scale());
    view->setNeedsLayout();
    setNeedsLayout();
}

void UIView::removeFromSuperview()
{
    UIView* parent = superview_;
    if (!parent)
        return;
    // Erasing the parent's reference could otherwise destroy this view in the middle of the call.
    Ref<UIView> keep(this);
    superview_ = nullptr;
    if (layer_)
        layer_->removeFromSuperlayer();
    auto& siblings = parent->subviews_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
}

UIWindow* UIView::window() const
{
    const UIView* top = this;
    while (top->superview_)
        top = top->superview_;
    return dynamic_cast<UIWindow*>(const_cast<UIView*>(top));
}

void UIView::setHidden(bool hidden)
{
    hidden_ = hidden;
    if (layer_)
        layer_->setHidden(hidden);
}

void UIView::layoutIfNeeded()
{
    Ref<UIView> keep(this);
    if (needsLayout_) {
        // Cleared first, so that a request made during layoutSubviews stands for the next pass.
        needsLayout_ = false;
        layoutSubviews();
    }
    // Layout may add or remove subviews: walk by index, keeping each alive.
    for (std::size_t i = 0; i < subviews_.size(); ++i) {
        Ref<UIView> subview = subviews_[i];
        subview->layoutIfNeeded();
    }
}

void UIView::setNeedsDisplay()
{
    if (layer_)
        layer_->setNeedsDisplay();
}

void UIView::drawRect(CGRect) {}

void UIView::drawLayer(CALayer*, CGContext* context)
{
    CGContext*& current = currentGraphicsContext();
    // Restored afterwards, so a drawing nested in another gives the outer one its context back.
    CGContext* outer = current;
    current = context;
    drawRect(bounds());
    current = outer;
}

void UIView::displayIfNeeded()
{
    if (layer_)
        layer_->displayIfNeeded();
    // Iterates directly, unlike layout, so a drawRect called from here must not change subviews_.
    for (const Ref<UIView>& subview : subviews_)
        subview->displayIfNeeded();
}

bool UIView::pointInside(CGPoint point) const
{
    return CGRectContainsPoint(bounds(), point);
}

UIView* UIView::hitTest(CGPoint point)
{
    // Refusing here shuts out the whole subtree: a subview gets no touch outside its superview's
    // bounds.
    if (hidden_ || !userInteractionEnabled_ || !pointInside(point))
        return nullptr;
    // The front-most subview first.
    for (auto it = subviews_.rbegin(); it != subviews_.rend(); ++it) {
        UIView* subview = *it;
        // With the subview at (20, 10), the point (50, 60) becomes (30, 50).
        const CGPoint inSubview = CGPointMake(point.x - subview->frame_.origin.x, point.y - subview->frame_.origin.y);
        if (UIView* hit = subview->hitTest(inSubview))
            return hit;
    }
    return this;
}

CGPoint UIView::originInWindow() const
{
    CGPoint origin = CGPointMake(0, 0);
    for (const UIView* view = this; view; view = view->superview_) {
        origin.x += view->frame_.origin.x;
        origin.y += view->frame_.origin.y;
    }
    return origin;
}

CGPoint UIView::convertPointFromView(CGPoint point, const UIView* view) const
{
    // Without a view, the point is taken as already in the top view's outer coordinates. For
    // example, (5, 5) in a view whose origin sums to (100, 40) becomes (75, 25) here if this one's
    // is (30, 20).
    const CGPoint from = view ? view->originInWindow() : CGPointMake(0, 0);
    const CGPoint to = originInWindow();
    return CGPointMake(point.x + from.x - to.x, point.y + from.y - to.y);
}

bool UIView::scrollWheel(CGPoint, CGFloat)
{
    return false;
}

UIResponder* UIView::nextResponder() const
{
    if (viewController_)
        return viewController_;
    return superview_;
}
