#include "UIKit/WriteFailureAlerts.h"

#include "Foundation/NSData.h"
#include "Foundation/NSNotificationCenter.h"
#include "UIKit/UIWindow.h"
#include "backend/Report.h"

#include <filesystem>

namespace {

std::string stringFor(NSDictionary* info, const char* key)
{
    auto* value = info ? dynamic_cast<NSString*>(info->objectForKey(NSString::literal(key))) : nullptr;
    return value ? value->UTF8String() : std::string();
}

}

WriteFailureAlerts::WriteFailureAlerts()
{
    observer_ = NSNotificationCenter::defaultCenter()->addObserverForName(
        NSString::literal(NSDataWriteDidFailNotification), [waiting = waiting_](NSNotification* notification) {
            std::string message = messageFor(stringFor(notification->userInfo(), NSFilePathErrorKey),
                                             stringFor(notification->userInfo(), NSLocalizedFailureReasonErrorKey));
            std::lock_guard lock(waiting->mutex);
            waiting->messages.push_back(std::move(message));
        });
}

WriteFailureAlerts::~WriteFailureAlerts()
{
    NSNotificationCenter::defaultCenter()->removeObserver(observer_);
    if (UIAlertView* alert = shown())
        alert->dismissWithClickedButtonIndex(0, false);
}

std::string WriteFailureAlerts::messageFor(const std::string& path, const std::string& reason)
{
    const std::filesystem::path file(path);
    const std::string name = file.filename().string();
    const std::string folder = file.parent_path().string();
    std::string message = backend::escaped(name.empty() ? path : name) + " could not be written";
    if (!name.empty() && !folder.empty())
        message += " in " + backend::escaped(folder);
    if (!reason.empty())
        message += ": " + backend::escaped(reason);
    return message + ".";
}

void WriteFailureAlerts::present(UIWindow* window)
{
    // A window that takes no touches is between screens.
    if (!window || !window->isUserInteractionEnabled() || shown())
        return;
    std::string message;
    {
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
