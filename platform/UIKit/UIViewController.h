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
};
