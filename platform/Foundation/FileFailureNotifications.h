#pragma once
// Platform: what the application asked of the file system and did not get,
// posted on the failing thread, with the failing object and, in the
// userInfo, the path and the system's reason as NSStrings. UIKit tells the
// user (WriteFailureAlerts.h).

#include <string>

class NSObject;

// NSData's writeToFile could not write the file.
inline constexpr const char NSDataWriteDidFailNotification[] = "NSDataWriteDidFailNotification";
// NSFileManager's createDirectoryAtPath could not make the folder.
inline constexpr const char NSFileManagerCreateDirectoryDidFailNotification[] =
    "NSFileManagerCreateDirectoryDidFailNotification";
inline constexpr const char NSFilePathErrorKey[] = "NSFilePath";
inline constexpr const char NSLocalizedFailureReasonErrorKey[] = "NSLocalizedFailureReason";

void postFileFailure(const char* name, NSObject* object, const std::string& path, const std::string& reason);
