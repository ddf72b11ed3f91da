#pragma once
// The application's delegate: once launching is done, it puts the view
// controller's view into the window and shows it.

#include "UIKit/IBClass.h"
#include "UIKit/UIApplication.h"
#include "UIKit/UIImagePickerController.h"
#include "UIKit/UIWindow.h"

class PelorinViewController;

class PelorinAppDelegate : public NSObject, public UIApplicationDelegate, public UIImagePickerControllerDelegate {
public:
    // Launch and the two properties: the same in both builds of the delegate,
    // defined once, in PelorinAppDelegateLaunch.inc.
    void applicationDidFinishLaunching(UIApplication* application) override;
    UIWindow* window() const { return window_; }
    void setWindow(UIWindow* window);
    PelorinViewController* viewController() const { return viewController_; }
    void setViewController(PelorinViewController* viewController);

protected:
    ~PelorinAppDelegate() override;   // dealloc

private:
    Ref<UIWindow> window_;
    Ref<PelorinViewController> viewController_;

    static const IBClass& interfaceBuilder;
};
