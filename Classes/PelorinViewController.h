#pragma once
// The controller of the one screen: a one-finger flick spins the cube, a
// two-finger pinch zooms it, and the button opens the photo library.

#include "UIKit/IBClass.h"
#include "UIKit/UIButton.h"
#include "UIKit/UIImagePickerController.h"
#include "UIKit/UIViewController.h"

#include "EGLView.h"
#include "MachTimer.h"

class PelorinViewController : public UIViewController,
                              public UIImagePickerControllerDelegate,
                              public UINavigationControllerDelegate {
public:
    bool initWithNibName(NSString* nibNameOrNil, NSBundle* nibBundleOrNil) override;
    void viewDidLoad() override;
    void didReceiveMemoryWarning() override;

    void touchesBegan(UITouchSet* touches, UIEvent* event) override;
    void touchesMoved(UITouchSet* touches, UIEvent* event) override;
    void touchesEnded(UITouchSet* touches, UIEvent* event) override;

    float distanceBetweenTwoPoints(CGPoint fromPoint, CGPoint toPoint);
    void clearTouches();

    void showImagePicker();
    void imagePickerController(UIImagePickerController* picker, UIImage* image, NSDictionary* editingInfo) override;

protected:
    ~PelorinViewController() override;   // dealloc

    Ref<UIButton> button;
    Ref<UIImagePickerController> imagePickerController_;   // the imagePickerController field
    Ref<EGLView> eglView;
    Ref<MachTimer> precisionTimer;
    CGPoint beginPoint{};
    CGPoint endPoint{};
    float initialDistance{};
    float initialZoomFactor{};

private:
    static const IBClass& interfaceBuilder;
};
