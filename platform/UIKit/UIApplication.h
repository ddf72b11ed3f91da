#pragma once
// The application object: its delegate, its windows and its status bar.

#include "Foundation/NSObject.h"

class UIApplication;
class UIWindow;

// What an application's delegate may answer. Each operation is optional: the
// default does nothing.
class UIApplicationDelegate {
public:
    virtual void applicationDidFinishLaunching(UIApplication*) {}

protected:
    ~UIApplicationDelegate() = default;
};

class UIApplication : public NSObject {
public:
    static UIApplication* sharedApplication();

    UIApplicationDelegate* delegate() const { return delegate_; }
    void setDelegate(UIApplicationDelegate* delegate) { delegate_ = delegate; }

    bool isStatusBarHidden() const { return statusBarHidden_; }
    void setStatusBarHidden(bool hidden, bool animated);
    bool isStatusBarHiddenAnimated() const { return statusBarAnimated_; }

    UIWindow* keyWindow() const { return keyWindow_; }

protected:
    ~UIApplication() override = default;

private:
    friend class UIWindow;
    friend class UIApplicationRun;

    UIApplicationDelegate* delegate_ = nullptr;   // kept alive by the interface description
    UIWindow* keyWindow_ = nullptr;
    bool statusBarHidden_ = false;
    bool statusBarAnimated_ = false;
};
