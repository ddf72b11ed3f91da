/*
 * Shows the photo library over the view controller's view and writes the picked photo to a file.
 * showImagePicker makes this object the picker's delegate, so a pick or a cancel comes back here,
 * and both end by dismissing the picker. viewController_ has to be set before the picker is shown.
 */
#include "PelorinAppDelegate.h"

#include "PelorinViewController.h"

#include "Foundation/NSData.h"
#include "Foundation/NSFileManager.h"
#include "Foundation/NSLog.h"
#include "Foundation/NSPathUtilities.h"
#include "UIKit/UIImage.h"

#include "Classes/PelorinAppDelegateLaunch.inc"

// Both builds of the delegate define this: a program that links the two
// fails to link instead of running with either.
extern "C" const char PelorinAppDelegateModule[] = "photo-saving";

const IBClass& PelorinAppDelegate::interfaceBuilder =
    IBClass::define<PelorinAppDelegate>("PelorinAppDelegate", "NSObject")
        .outlet("window", &PelorinAppDelegate::setWindow)
        .outlet("viewController", &PelorinAppDelegate::setViewController)
        .outlet("button", &PelorinAppDelegate::connectButton)
        .action("showImagePicker", &PelorinAppDelegate::showImagePicker);

void PelorinAppDelegate::showImagePicker()
{
    if (!imagePickerController_)
        imagePickerController_ = make<UIImagePickerController>(&UIImagePickerController::init);
    imagePickerController_->setDelegate(this);
    imagePickerController_->setSourceType(UIImagePickerControllerSourceTypePhotoLibrary);
    viewController_->presentModalViewController(imagePickerController_, true);
}

// Writes through a temporary file: a failure part way keeps the photo saved
// before, and is reported.
void PelorinAppDelegate::imagePickerController(UIImagePickerController* picker, UIImage* image, NSDictionary*)
{
    // If no PNG data comes back, nothing is written and the picker is still dismissed.
    Ref<NSData> imageData = UIImagePNGRepresentation(image);
    Ref<NSArray<NSString>> paths = NSSearchPathForDirectoriesInDomains(NSDocumentDirectory, NSUserDomainMask, true);
    if (paths->count() == 0) {
        NSLog("cannot save the photo: there is no Documents folder (no home directory)");
    } else if (imageData) {
        NSString* documentsDirectory = paths->objectAtIndex(0);
        // The name is fixed, so each saved photo replaces the one before.
        Ref<NSString> filename = documentsDirectory->stringByAppendingPathComponent("SavedImage");
        std::string failure;
        // The folder is created first, since the write needs it. If that fails, the write is not
        // tried, and failure holds the reason from whichever step went wrong.
        if (!NSFileManager::defaultManager()->createDirectoryAtPath(documentsDirectory, true, nullptr, &failure) ||
            !imageData->writeToFile(filename, true, &failure))
            NSLog("cannot save the photo to %s: %s", filename->UTF8String().c_str(), failure.c_str());
    }
    picker->dismissModalViewControllerAnimated(true);
}

void PelorinAppDelegate::imagePickerControllerDidCancel(UIImagePickerController* picker)
{
    // Nothing is written on a cancel, so a photo saved earlier stays as it was.
    picker->dismissModalViewControllerAnimated(true);
}

PelorinAppDelegate::~PelorinAppDelegate()
{
    // button_ is a plain pointer that this object does not own, so there is nothing to release for
    // it.
    viewController_.reset();
    window_.reset();
    imagePickerController_.reset();
}
