#pragma once
// Manages one view: loads it on the first request, then calls viewDidLoad.

#include "Foundation/NSString.h"
#include "UIKit/UIView.h"

class NSBundle;

class UIViewController : public UIResponder {
public:
    virtual bool initWithNibName(NSString* nibName, NSBundle* bundle);

    // The root view, loaded at the first request.
    UIView* view();
    void setView(UIView* view);
    bool isViewLoaded() const { return view_ != nullptr; }

    virtual void loadView();
    virtual void viewDidLoad() {}
    virtual void didReceiveMemoryWarning() {}

    // Shows a controller over this one and keeps it until it is dismissed.
    void presentModalViewController(UIViewController* controller, bool animated);
    // Sent to the presenting controller or to the presented one: the
    // presented controller leaves the screen and is given up.
    void dismissModalViewControllerAnimated(bool animated);
    UIViewController* modalViewController() const { return modalViewController_; }
    UIViewController* parentViewController() const { return parentViewController_; }

    NSString* nibName() const { return nibName_; }
    UIResponder* nextResponder() const override;

    // The view that the interface description built for this controller; the
    // first request for `view` loads it.
    void setViewFromInterface(UIView* view) { interfaceView_ = Ref<UIView>(view); }

protected:
    ~UIViewController() override;

private:
    Ref<UIView> view_;
    Ref<UIView> interfaceView_;
    Ref<NSString> nibName_;
    Ref<UIViewController> modalViewController_;
    UIViewController* parentViewController_ = nullptr;   // the presenting controller, which keeps this one
};
