#pragma once
// Files and folders of the file system.

#include "Foundation/NSObject.h"

#include <string>

class NSDictionary;
class NSString;

class NSFileManager : public NSObject {
public:
    static NSFileManager* defaultManager();

    bool fileExistsAtPath(NSString* path, bool* isDirectory = nullptr) const;
    // Makes the folder (and, with intermediate directories, the folders
    // above it that are missing) with the usual permissions. True when the
    // folder is there afterwards, one made before included; otherwise false
    // with the reason, when asked, and posted as
    // NSFileManagerCreateDirectoryDidFailNotification. Attributes are not
    // supported: pass none.
    bool createDirectoryAtPath(NSString* path, bool withIntermediateDirectories, NSDictionary* attributes,
                               std::string* failure = nullptr) const;

protected:
    ~NSFileManager() override = default;
};
