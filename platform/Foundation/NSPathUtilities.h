#pragma once
// Where the user's folders are: the desktop's own answer (the XDG user
// directories of ~/.config/user-dirs.dirs, as xdg-user-dir reads them), or
// the conventional folder under the home directory when none is set.

#include "Foundation/NSArray.h"
#include "Foundation/NSString.h"

enum NSSearchPathDirectory {
    NSDocumentDirectory = 9,
    NSPicturesDirectory = 19,
};

enum NSSearchPathDomainMask {
    NSUserDomainMask = 1,
};

// The folders for that directory in those domains, first the one to use; an
// empty array when there is none (no home directory). With expandTilde a
// leading "~" becomes the home directory.
Ref<NSArray<NSString>> NSSearchPathForDirectoriesInDomains(NSSearchPathDirectory directory,
                                                           NSSearchPathDomainMask domains, bool expandTilde);

// The user's home directory, or empty when it cannot be told.
Ref<NSString> NSHomeDirectory();
