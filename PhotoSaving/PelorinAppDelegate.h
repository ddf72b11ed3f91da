#pragma once
// The application's delegate in its photo-saving build: it launches as the
// standard one does, and shows the photo library itself; a photo picked
// there is saved as PNG to "SavedImage" in the user's Documents folder.

#include "UIKit/IBClass.h"
#include "UIKit/UIApplication.h"
#include "UIKit/UIButton.h"
#include "UIKit/UIImagePickerController.h"
#include "UIKit/UIWindow.h"

class PelorinViewController;

class PelorinAppDelegate : public NSObject, public UIApplicationDelegate, public UIImagePickerControllerDelegate {
public:
    // Launch and the two properties, as in the standard build: defined in
    // Classes/PelorinAppDelegateLaunch.inc.
    void applicationDidFinishLaunching(UIApplication* application) override;
    UIWindow* window() const { return window_; }
    void setWindow(UIWindow* window);
    PelorinViewController* viewController() const { return viewController_; }
    void setViewController(PelorinViewController* viewController);

    void showImagePicker();
    void imagePickerController(UIImagePickerController* picker, UIImage* image, NSDictionary* editingInfo) override;
    void imagePickerControllerDidCancel(UIImagePickerController* picker) override;

protected:
    ~PelorinAppDelegate() override;   // dealloc

private:
    void connectButton(UIButton* button) { button_ = button; }

    Ref<UIWindow> window_;
    Ref<PelorinViewController> viewController_;
    UIButton* button_ = nullptr;   // filled by the interface description, kept by its superview
    Ref<UIImagePickerController> imagePickerController_;

    static const IBClass& interfaceBuilder;
};
