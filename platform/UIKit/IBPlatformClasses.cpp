/*
 * Fills the IBClass registry with the classes, initialisers and outlets that a description can
 * name. Each class is defined after its superclass, and the strings given here are the names a
 * description has to use.
 */
#include "UIKit/IBPlatformClasses.h"

#include "UIKit/IBClass.h"
#include "UIKit/UIApplication.h"
#include "UIKit/UIButton.h"
#include "UIKit/UIViewController.h"
#include "UIKit/UIWindow.h"

void registerPlatformClasses()
{
    // The initialiser of a static local runs once, on the first call, even when several threads
    // arrive together; later calls skip it.
    static const bool registered = [] {
        IBClass::define<NSObject>("NSObject").initialiser("init", &NSObject::init);
        IBClass::define<UIApplication>("UIApplication", "NSObject")
            .outlet("delegate", &UIApplication::setDelegate);
        IBClass::define<UIResponder>("UIResponder", "NSObject");
        IBClass::define<UIView>("UIView", "UIResponder")
            .initialiser("initWithFrame", &UIView::initWithFrame)
            .initialiser("initWithCoder", &UIView::initWithCoder);
        IBClass::define<UIWindow>("UIWindow", "UIView");
        IBClass::define<UIControl>("UIControl", "UIView");
        IBClass::define<UIButton>("UIButton", "UIControl");
        IBClass::define<UIViewController>("UIViewController", "UIResponder")
            .initialiser("initWithNibName:bundle:", &UIViewController::initWithNibName)
            .outlet("view", &UIViewController::setViewFromInterface);
        return true;
    }();
    (void)registered;
}
