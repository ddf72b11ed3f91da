#include "PelorinAppDelegate.h"

#include "PelorinViewController.h"

#include "PelorinAppDelegateLaunch.inc"

// Both builds of the delegate define this: a program that links the two
// fails to link instead of running with either.
extern "C" const char PelorinAppDelegateModule[] = "standard";

const IBClass& PelorinAppDelegate::interfaceBuilder =
    IBClass::define<PelorinAppDelegate>("PelorinAppDelegate", "NSObject")
        .requiredOutlet("window", &PelorinAppDelegate::setWindow)
        .requiredOutlet("viewController", &PelorinAppDelegate::setViewController);

PelorinAppDelegate::~PelorinAppDelegate()
{
    viewController_.reset();
    window_.reset();
}
