#include "PelorinAppDelegate.h"

#include "PelorinViewController.h"

// Both builds of the delegate define this: a program that links the two
// fails to link instead of running with either.
extern "C" const char PelorinAppDelegateModule[] = "standard";

const IBClass& PelorinAppDelegate::interfaceBuilder =
    IBClass::define<PelorinAppDelegate>("PelorinAppDelegate", "NSObject")
        .requiredOutlet("window", &PelorinAppDelegate::setWindow)
        .requiredOutlet("viewController", &PelorinAppDelegate::setViewController);

void PelorinAppDelegate::applicationDidFinishLaunching(UIApplication* application)
{
    application->setStatusBarHidden(true, true);
    window_->addSubview(viewController_->view());
    window_->makeKeyAndVisible();
}

// The new object is taken before the old one is given up, so setting the
// object already held keeps it.
void PelorinAppDelegate::setWindow(UIWindow* window)
{
    window_ = Ref<UIWindow>(window);
}

void PelorinAppDelegate::setViewController(PelorinViewController* viewController)
{
    viewController_ = Ref<PelorinViewController>(viewController);
}

PelorinAppDelegate::~PelorinAppDelegate()
{
    viewController_.reset();
    window_.reset();
}
