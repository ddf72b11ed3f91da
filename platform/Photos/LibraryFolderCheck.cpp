#include "Photos/LibraryFolderCheck.h"

#include "Foundation/NSLog.h"
#include "Foundation/Report.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <memory>

namespace {

struct DirectoryCloser {
    void operator()(DIR* directory) const { closedir(directory); }
};

}

std::optional<std::string> refusalOfLibraryFolder(const std::string& path)
{
    // Opened and read as the library is, so that what is refused here is
    // what the listing would have found.
    std::unique_ptr<DIR, DirectoryCloser> directory(opendir(path.c_str()));
    if (directory) {
        errno = 0;
        if (readdir(directory.get()) || errno == 0)
            return std::nullopt;
    }
    const int error = errno;
    const std::string named = foundation::escaped(path);
    if (error == ENOENT) {
        NSLog("%s: no such folder: the photo library is empty", named.c_str());
        return std::nullopt;
    }
    if (error == ENOTDIR)
        return named + " is not a folder";
    return named + " cannot be read: " + std::strerror(error);
}
