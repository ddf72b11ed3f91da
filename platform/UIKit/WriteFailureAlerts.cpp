/*
 * Turns failure notifications into alerts by way of a queue. The observers, on whatever thread
 * posts, only compose a sentence and append it under the mutex; present, on the main thread, takes
 * one from the front when no alert is visible. Messages that cannot be shown yet stay queued for a
 * later call.
 */
#include "UIKit/WriteFailureAlerts.h"

#include "Foundation/FileFailureNotifications.h"
#include "Foundation/NSNotificationCenter.h"
#include "Foundation/Report.h"
#include "UIKit/UIWindow.h"

#include <filesystem>

namespace {

// Gives an empty string when the dictionary, the key or a string value is missing, which
// messageFor accepts.
std::string stringFor(NSDictionary* info, const char* key)
{
    auto* value = info ? dynamic_cast<NSString*>(info->objectForKey(NSString::literal(key))) : nullptr;
    return value ? value->UTF8String() : std::string();
}

}

WriteFailureAlerts::WriteFailureAlerts()
{
    // The block holds the queue itself, not this object, so it may finish after the destructor. It
    // keeps `failed` as a bare pointer, hence the literals below.
    const auto observe = [this](const char* name, const char* failed) {
        return NSNotificationCenter::defaultCenter()->addObserverForName(
            NSString::literal(name), [waiting = waiting_, failed](NSNotification* notification) {
                std::string message = messageFor(stringFor(notification->userInfo(), NSFilePathErrorKey),
                                                 stringFor(notification->userInfo(), NSLocalizedFailureReasonErrorKey),
                                                 failed);
                std::lock_guard lock(waiting->mutex);
                waiting->messages.push_back(std::move(message));
            });
    };
    observers_ = {observe(NSDataWriteDidFailNotification, "could not be written"),
                  observe(NSFileManagerCreateDirectoryDidFailNotification, "could not be created")};
}

WriteFailureAlerts::~WriteFailureAlerts()
{
    for (const Ref<NSObject>& observer : observers_)
        NSNotificationCenter::defaultCenter()->removeObserver(observer);
    if (UIAlertView* alert = shown())
        alert->dismissWithClickedButtonIndex(0, false);
}

std::string WriteFailureAlerts::messageFor(const std::string& path, const std::string& reason, const char* failed)
{
    // "/data/a.txt" with the reason "Disk full" gives "a.txt could not be written in /data: Disk
    // full." A path ending in a slash has no filename, so it is named whole and the folder is left
    // out.
    const std::filesystem::path file(path);
    const std::string name = file.filename().string();
    const std::string folder = file.parent_path().string();
    std::string message = foundation::escaped(name.empty() ? path : name) + " " + failed;
    if (!name.empty() && !folder.empty())
        message += " in " + foundation::escaped(folder);
    if (!reason.empty())
        message += ": " + foundation::escaped(reason);
    return message + ".";
}

void WriteFailureAlerts::present(UIWindow* window)
{
    // A window that takes no touches is between screens.
    if (!window || !window->isUserInteractionEnabled() || shown())
        return;
    std::string message;
    {
        // Held only to take the message, so that writers never wait while an alert is built.
        std::lock_guard lock(waiting_->mutex);
        if (waiting_->messages.empty())
            return;
        message = std::move(waiting_->messages.front());
        waiting_->messages.pop_front();
    }
    shown_ = make<UIAlertView>(&UIAlertView::initWithTitle, NSString::literal("File Not Saved"),
                               NSString::stringWithUTF8String(message), NSString::literal("OK"));
    if (shown_)
        shown_->show();
}
