/*
 * Keeps the one application object, made on first request, and stores the status bar state last
 * asked for.
 */
#include "UIKit/UIApplication.h"

namespace {
Ref<UIApplication>& shared()
{
    static Ref<UIApplication> application = alloc<UIApplication>();
    return application;
}
}

UIApplication* UIApplication::sharedApplication()
{
    return shared();
}

void UIApplication::setStatusBarHidden(bool hidden, bool animated)
{
    statusBarHidden_ = hidden;
    statusBarAnimated_ = animated;
}
