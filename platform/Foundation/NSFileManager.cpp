/*
 * Looks paths up with stat and makes folders with the error_code forms of std::filesystem, which
 * report a failed system call as a value, not an exception. Failures to make a folder all leave
 * through one lambda, which tells the caller, posts the notification and returns false.
 */
#include "Foundation/NSFileManager.h"

#include "Foundation/FileFailureNotifications.h"
#include "Foundation/NSString.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>

NSFileManager* NSFileManager::defaultManager()
{
    static Ref<NSFileManager> manager = alloc<NSFileManager>();
    return manager;
}

bool NSFileManager::fileExistsAtPath(NSString* path, bool* isDirectory) const
{
    // stat follows symbolic links: a link to a folder counts as one, a dangling link as absent. On
    // false, isDirectory is left untouched.
    struct stat status {};
    if (!path || ::stat(path->UTF8String().c_str(), &status) != 0)
        return false;
    if (isDirectory)
        *isDirectory = S_ISDIR(status.st_mode);
    return true;
}

bool NSFileManager::createDirectoryAtPath(NSString* path, bool withIntermediateDirectories, NSDictionary* attributes,
                                          std::string* failure) const
{
    auto fail = [&](int error) {
        const std::string reason = std::strerror(error);
        if (failure)
            *failure = reason;
        postFileFailure(NSFileManagerCreateDirectoryDidFailNotification, const_cast<NSFileManager*>(this),
                        path ? path->UTF8String() : std::string(), reason);
        return false;
    };
    if (!path || path->UTF8String().empty())
        return fail(ENOENT);
    if (attributes)
        return fail(ENOTSUP);
    std::error_code error;
    if (withIntermediateDirectories)
        std::filesystem::create_directories(path->UTF8String(), error);
    else
        std::filesystem::create_directory(path->UTF8String(), error);
    if (error)
        return fail(error.value());
    // A folder already there is no error above, so success is judged by what now stands at the
    // path.
    bool isDirectory = false;
    if (!fileExistsAtPath(path, &isDirectory) || !isDirectory)
        return fail(EEXIST);
    return true;
}
