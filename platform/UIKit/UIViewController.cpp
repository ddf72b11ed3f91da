#include "UIKit/UIViewController.h"

#include "UIKit/UIScreen.h"

bool UIViewController::initWithNibName(NSString* nibName, NSBundle*)
{
    if (!UIResponder::init())
        return false;
    nibName_ = Ref<NSString>(nibName);
    return true;
}

UIViewController::~UIViewController()
{
    if (modalViewController_)
        modalViewController_->parentViewController_ = nullptr;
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
        viewDidLoad();
    }
    return view_;
}

void UIViewController::loadView()
{
    if (interfaceView_)
        setView(std::exchange(interfaceView_, nullptr));
}

void UIViewController::setView(UIView* view)
{
    if (view_ && view_->viewController_ == this)
        view_->viewController_ = nullptr;
    view_ = Ref<UIView>(view);
    if (view_)
        view_->viewController_ = this;
}

UIResponder* UIViewController::nextResponder() const
{
    return view_ ? view_->superview() : nullptr;
}

void UIViewController::presentModalViewController(UIViewController* controller, bool)
{
    if (!controller || controller == this || controller->parentViewController_)
        return;
    dismissModalViewControllerAnimated(false);
    modalViewController_ = Ref<UIViewController>(controller);
    modalViewController_->parentViewController_ = this;
}

void UIViewController::dismissModalViewControllerAnimated(bool animated)
{
    if (!modalViewController_) {
        if (parentViewController_)
            parentViewController_->dismissModalViewControllerAnimated(animated);
        return;
    }
    Ref<UIViewController> presented = std::move(modalViewController_);
    presented->parentViewController_ = nullptr;
}
