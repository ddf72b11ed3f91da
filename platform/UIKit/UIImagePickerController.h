#pragma once
// The photo picker, and what its delegate may answer.

#include "UIKit/UIViewController.h"

class NSDictionary;
class UIImage;
class UIImagePickerController;

enum UIImagePickerControllerSourceType {
    UIImagePickerControllerSourceTypePhotoLibrary = 0,
    UIImagePickerControllerSourceTypeCamera = 1,
    UIImagePickerControllerSourceTypeSavedPhotosAlbum = 2,
};

class UINavigationControllerDelegate {
protected:
    ~UINavigationControllerDelegate() = default;
};

// Each operation is optional: the default does what the picker does for a
// delegate without it.
class UIImagePickerControllerDelegate {
public:
    virtual void imagePickerController(UIImagePickerController*, UIImage*, NSDictionary*) {}
    virtual void imagePickerControllerDidCancel(UIImagePickerController* picker);

protected:
    ~UIImagePickerControllerDelegate() = default;
};

class UIImagePickerController : public UIViewController {
public:
    bool init() { return UIViewController::initWithNibName(nullptr, nullptr); }

    UIImagePickerControllerDelegate* delegate() const { return delegate_; }
    void setDelegate(UIImagePickerControllerDelegate* delegate) { delegate_ = delegate; }
    UIImagePickerControllerSourceType sourceType() const { return sourceType_; }
    void setSourceType(UIImagePickerControllerSourceType type) { sourceType_ = type; }

protected:
    ~UIImagePickerController() override = default;

private:
    UIImagePickerControllerDelegate* delegate_ = nullptr;   // not kept, as with every delegate
    UIImagePickerControllerSourceType sourceType_ = UIImagePickerControllerSourceTypePhotoLibrary;
};
