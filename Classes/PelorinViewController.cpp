/*
 * Turns touches into the cube's spin and zoom, and a picked photo into its texture. touchesBegan
 * records where and when one finger landed, or how far apart two fingers are and the zoom at that
 * moment; touchesMoved and touchesEnded measure against those values and pass the result to
 * eglView. viewDidLoad has to run before the first touch, because it makes the timer the touch
 * methods use.
 */
#include "PelorinViewController.h"

#include "Foundation/NSLog.h"
#include "UIKit/UIEvent.h"

#include <cmath>
#include <cstdlib>

// The touch methods and the picker callback use eglView without a null check, so it has to be
// connected; none of them reads button.
const IBClass& PelorinViewController::interfaceBuilder =
    IBClass::define<PelorinViewController>("PelorinViewController", "UIViewController")
        .requiredOutlet("eglView", &PelorinViewController::eglView)
        .outlet("button", &PelorinViewController::button)
        .action("showImagePicker", &PelorinViewController::showImagePicker);

bool PelorinViewController::initWithNibName(NSString* nibNameOrNil, NSBundle* nibBundleOrNil)
{
    return UIViewController::initWithNibName(nibNameOrNil, nibBundleOrNil);
}

void PelorinViewController::viewDidLoad()
{
    precisionTimer = make<MachTimer>(&MachTimer::init);
    UIViewController::viewDidLoad();
}

void PelorinViewController::didReceiveMemoryWarning()
{
    UIViewController::didReceiveMemoryWarning();
}

PelorinViewController::~PelorinViewController()
{
    eglView.reset();
    imagePickerController_.reset();
    precisionTimer.reset();
}

void PelorinViewController::touchesBegan(UITouchSet*, UIEvent* event)
{
    // The event's set also holds fingers that did not change, so its count is the number of
    // fingers in the gesture.
    UITouchSet* allTouches = event->allTouches();
    switch (allTouches->count()) {
    case 1: {
        UITouch* touch = allTouches->allObjects()->objectAtIndex(0);
        if (touch->tapCount() == 1) {
            precisionTimer->start();
            beginPoint = touch->locationInView(view());
        }
        break;
    }
    case 2: {
        Ref<NSArray<UITouch>> touches = allTouches->allObjects();
        const CGPoint pointA = touches->objectAtIndex(0)->locationInView(view());
        const CGPoint pointB = touches->objectAtIndex(1)->locationInView(view());
        // The distance is the same in both directions, so the order in which the set lists the two
        // touches does not matter.
        initialDistance = distanceBetweenTwoPoints(pointA, pointB);
        initialZoomFactor = eglView->zoomFactor();
        break;
    }
    default:
        break;
    }
}

void PelorinViewController::touchesMoved(UITouchSet*, UIEvent* event)
{
    UITouchSet* allTouches = event->allTouches();
    if (allTouches->count() != 2)
        return;
    Ref<NSArray<UITouch>> touches = allTouches->allObjects();
    const CGPoint pointA = touches->objectAtIndex(0)->locationInView(view());
    const CGPoint pointB = touches->objectAtIndex(1)->locationInView(view());
    const float finalDistance = distanceBetweenTwoPoints(pointA, pointB);
    const float change = initialDistance - finalDistance;
    NSLog("%f = dist initial > final", static_cast<double>(change));
    // The change is measured from the start of the pinch and added to the zoom held then, so
    // repeated moves do not accumulate. From 200 points apart to 140 at zoom 0.5 gives 60 / 300 +
    // 0.5 = 0.7.
    eglView->setZoomFactor(change / 300.0f + initialZoomFactor);
}

void PelorinViewController::touchesEnded(UITouchSet*, UIEvent* event)
{
    clearTouches();
    UITouchSet* allTouches = event->allTouches();
    if (allTouches->count() == 1) {
        NSLog("%f = [precisionTimer elapsedSeconds]", static_cast<double>(precisionTimer->elapsedSeconds()));
        UITouch* touch = allTouches->anyObject();
        endPoint = touch->locationInView(touch->view());
        const float dx = endPoint.x - beginPoint.x;
        const float dy = endPoint.y - beginPoint.y;
        // The casts drop the fraction, so a move of 10.9 points still counts as 10 and sets no
        // spin; 11 points along either axis is enough to set one.
        const bool insideDeadZone =
            std::abs(static_cast<int>(dx)) <= 10 && std::abs(static_cast<int>(dy)) <= 10;
        if (!insideDeadZone) {
            float milliseconds = 1000.0f * precisionTimer->elapsedSeconds();
            // Begin and end in the same clock tick: as if one tick had passed,
            // so that the spin stays finite.
            if (milliseconds == 0.0f)
                milliseconds = 1000.0f * MachTimer::secondsForTicks(1);
            // A flick of 100 points across in 200 ms gives 0.5 points per millisecond. The call
            // also restarts the view's own timer, from which the spin's slowing is reckoned.
            eglView->setCurrentSpinVector(CGPointMake(dx / milliseconds, dy / milliseconds));
        }
    }
    NSLog("touches ended");
}

float PelorinViewController::distanceBetweenTwoPoints(CGPoint fromPoint, CGPoint toPoint)
{
    const float x = toPoint.x - fromPoint.x;
    const float y = toPoint.y - fromPoint.y;
    return static_cast<float>(std::sqrt(static_cast<double>(y * y + x * x)));
}

void PelorinViewController::clearTouches()
{
    // No measured distance is negative, so -1 stands for no pinch until two fingers land again.
    initialDistance = -1.0f;
}

void PelorinViewController::showImagePicker()
{
    // The picker is made on first use and kept for later ones.
    if (!imagePickerController_)
        imagePickerController_ = make<UIImagePickerController>(&UIImagePickerController::init);
    imagePickerController_->setDelegate(this);
    imagePickerController_->setSourceType(UIImagePickerControllerSourceTypePhotoLibrary);
    presentModalViewController(imagePickerController_, true);
}

void PelorinViewController::imagePickerController(UIImagePickerController* picker, UIImage* image,
                                                  NSDictionary*)
{
    // The texture call needs the view's context current, as renderEAGL leaves it on every frame.
    // An image without pixels leaves the old texture in place, and the picker closes either way.
    eglView->setCubeTexture(image);
    picker->dismissModalViewControllerAnimated(true);
}
