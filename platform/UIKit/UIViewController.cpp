/*
 * Ties a controller to its view, which is loaded lazily, and runs modal screens. The presenter
 * owns the presented controller, which points back with a plain pointer. Presenting and dismissing
 * both end any earlier slide first, then go through slide(), which sends the "will" call before
 * the movement and the "did" call from the slide's completion.
 */
#include "UIKit/UIViewController.h"

#include "UIKit/UIScreen.h"
#include "UIKit/UIViewSlide.h"
#include "UIKit/UIWindow.h"

bool UIViewController::initWithNibName(NSString* nibName, NSBundle*)
{
    if (!UIResponder::init())
        return false;
    nibName_ = Ref<NSString>(nibName);
    return true;
}

UIViewController::~UIViewController()
{
    // The presented controller may live on through another reference, such as the one its slide
    // holds.
    if (modal_)
        modal_->parent_ = nullptr;
    slide_.reset();
    if (view_ && view_->viewController_ == this)
        view_->viewController_ = nullptr;
}

UIView* UIViewController::view()
{
    if (!view_) {
        loadView();
        if (!view_) {
            // A controller always has a view; an empty one fills the screen.
            Ref<UIView> empty = make<UIView>(&UIView::initWithFrame, UIScreen::mainScreen()->bounds());
            setView(empty);
        }
        // Called once view_ is set, so an override can ask for view() without loading it again.
        viewDidLoad();
    }
    return view_;
}

void UIViewController::loadView()
{
    // Handed over once: the member is left null, and view_ becomes the owner.
    if (interfaceView_)
        setView(std::exchange(interfaceView_, nullptr));
}

void UIViewController::setView(UIView* view)
{
    // Another controller may have taken the old view since; its claim is left alone.
    if (view_ && view_->viewController_ == this)
        view_->viewController_ = nullptr;
    view_ = Ref<UIView>(view);
    if (view_)
        view_->viewController_ = this;
}

UIResponder* UIViewController::nextResponder() const
{
    // Reads view_ directly, so that asking for the next responder does not load the view.
    return view_ ? view_->superview() : nullptr;
}

void UIViewController::presentModalViewController(UIViewController* controller, bool animated)
{
    if (!controller || controller == this || modal_ || controller->parent_)
        return;
    // A screen still sliding out of an earlier showing is out first.
    controller->finishSliding();
    modal_ = Ref<UIViewController>(controller);
    controller->parent_ = this;
    UIView* shown = controller->view();
    shown->setFrame(UIScreen::mainScreen()->bounds());
    // A presenter whose view is in no window still becomes the parent, but the new view is not put
    // on show.
    if (UIWindow* window = view()->window())
        window->addSubview(shown);
    controller->slide(true, animated);
}

void UIViewController::dismissModalViewControllerAnimated(bool animated)
{
    if (!modal_) {
        if (parent_)
            parent_->dismissModalViewControllerAnimated(animated);
        return;
    }
    // Taken out of modal_ first, so that the slot is free during the callbacks, while the local
    // reference keeps the controller alive.
    Ref<UIViewController> leaving = std::move(modal_);
    // Ending a slide in that is still under way sends viewDidAppear before viewWillDisappear.
    leaving->finishSliding();
    leaving->parent_ = nullptr;
    leaving->slide(false, animated);
}

void UIViewController::slide(bool in, bool animated)
{
    if (!slide_)
        slide_ = std::make_unique<UIViewSlide>();
    const CGRect screen = UIScreen::mainScreen()->bounds();
    const CGPoint onScreen = CGPointMake(0, 0);
    const CGPoint below = CGPointMake(0, screen.size.height);
    UIView* shown = view();
    // While a screen slides, the window takes no touches at all, as a phone
    // ignores them during a transition.
    Ref<UIWindow> window(shown->window());
    if (window)
        window->setUserInteractionEnabled(false);
    if (in)
        viewWillAppear(animated);
    else
        viewWillDisappear(animated);
    // The slide keeps the controller until it has run its course.
    Ref<UIViewController> keep(this);
    // Without animation the duration is 0, and the completion runs before start() returns.
    slide_->start(shown, in ? below : onScreen, in ? onScreen : below, animated ? UIViewSlide::modalDuration : 0.0,
                  [this, keep, window, in, animated] {
                      if (window)
                          window->setUserInteractionEnabled(true);
                      if (in) {
                          viewDidAppear(animated);
                      } else {
                          view()->removeFromSuperview();
                          viewDidDisappear(animated);
                      }
                  });
}

bool UIViewController::isSliding() const
{
    return slide_ && slide_->isRunning();
}

void UIViewController::finishSliding()
{
    if (slide_)
        slide_->finish();
}
