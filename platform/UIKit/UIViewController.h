#pragma once
// Manages one view: loads it on the first request, then calls viewDidLoad.

#include "Foundation/NSString.h"
#include "UIKit/UIView.h"
#include "UIKit/UIViewSlide.h"

#include <memory>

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
    virtual void viewWillAppear(bool) {}
    virtual void viewDidAppear(bool) {}
    virtual void viewWillDisappear(bool) {}
    virtual void viewDidDisappear(bool) {}

    // Modal screens: the presented controller's view slides up over the
    // window that shows this controller's view, and this controller keeps
    // it until it is dismissed. Sent to the presented controller, a
    // dismissal goes to the one that presented it. While a screen slides,
    // the window takes no touches.
    virtual void presentModalViewController(UIViewController* controller, bool animated);
    virtual void dismissModalViewControllerAnimated(bool animated);
    UIViewController* modalViewController() const { return modal_; }
    UIViewController* parentViewController() const { return parent_; }
    // True while the view slides in or out.
    bool isSliding() const;
    // Ends a slide under way at once, where it would end.
    void finishSliding();

    NSString* nibName() const { return nibName_; }
    UIResponder* nextResponder() const override;

    // The view that the interface description built for this controller; the
    // first request for `view` loads it.
    void setViewFromInterface(UIView* view) { interfaceView_ = Ref<UIView>(view); }

protected:
    ~UIViewController() override;

private:
    void slide(bool in, bool animated);

    Ref<UIView> view_;
    Ref<UIViewController> modal_;
    UIViewController* parent_ = nullptr;   // cleared by the parent when it lets go
    std::unique_ptr<UIViewSlide> slide_;
    Ref<UIView> interfaceView_;
    Ref<NSString> nibName_;
};
