#pragma once
// Platform-only: a file the application wrote through NSData that could not
// be written, or a folder it asked NSFileManager for that could not be made,
// is said in the window, not only in the log: each failure
// (Foundation/FileFailureNotifications.h) becomes an alert naming the file or
// folder, the folder it is in and the system's reason. Failures may come on any thread; the
// alerts are shown by the display pass, one at a time, in order, once the
// window is still (no modal screen sliding in or out), so that one that
// follows a picker's pick shows after the picker has gone.

#include "Foundation/NSObject.h"
#include "UIKit/UIAlertView.h"

#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class UIWindow;

class WriteFailureAlerts {
public:
    WriteFailureAlerts();
    ~WriteFailureAlerts();
    WriteFailureAlerts(const WriteFailureAlerts&) = delete;
    WriteFailureAlerts& operator=(const WriteFailureAlerts&) = delete;

    // The sentence an alert says of a path that failed as `failed` says
    // ("could not be written").
    static std::string messageFor(const std::string& path, const std::string& reason,
                                  const char* failed = "could not be written");

    // Main thread, by the display pass: shows the next alert when it can.
    void present(UIWindow* window);
    // The alert on screen, if any.
    UIAlertView* shown() const { return shown_ && shown_->isVisible() ? shown_.get() : nullptr; }

private:
    // Shared with the observer: a write on another thread may still be
    // telling it as this goes.
    struct Waiting {
        std::mutex mutex;
        std::deque<std::string> messages;   // guarded by mutex
    };

    std::shared_ptr<Waiting> waiting_ = std::make_shared<Waiting>();
    std::vector<Ref<NSObject>> observers_;
    Ref<UIAlertView> shown_;
};
