/*
 * Finds the home directory and the user's document and picture folders. A search maps the
 * requested directory to a key and a fallback, looks the key up in the text of the user
 * directories file, and uses the fallback when that gives no value. Only then is a leading tilde
 * expanded, so both sources go through the same step.
 */
#include "Foundation/NSPathUtilities.h"

#include "Foundation/XDGUserDirectories.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace {

// user-dirs.dirs is a few lines; a file past this is not one.
constexpr std::size_t userDirectoriesFileLimit = 1 << 20;
constexpr std::size_t passwdEntryLimit = 1 << 20;

std::string homeDirectory()
{
    // A relative or empty HOME is passed over in favour of the password database.
    if (const char* home = std::getenv("HOME"); home && home[0] == '/')
        return home;
    long suggested = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    int status;
    // ERANGE means the buffer was too small. From 16384 bytes, six doublings reach the limit of
    // 1048576, where the retries end.
    while ((status = getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found)) == ERANGE &&
           buffer.size() < passwdEntryLimit)
        buffer.resize(buffer.size() * 2);
    if (status == 0 && found && found->pw_dir && found->pw_dir[0] == '/')
        return found->pw_dir;
    return {};
}

std::string readUserDirectories(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::string text;
    char chunk[4096];
    // A file that cannot be opened fails the first test and yields empty text. The last read
    // usually comes up short, so gcount tells how much of the chunk is real.
    while (file && text.size() < userDirectoriesFileLimit) {
        file.read(chunk, sizeof chunk);
        text.append(chunk, static_cast<std::size_t>(file.gcount()));
    }
    return text;
}

std::string expandingTilde(const std::string& path, const std::string& home)
{
    if (path == "~")
        return home;
    // With home "/", "~/Pictures" becomes "/Pictures" and not "//Pictures". Forms such as
    // "~name/x" are left unchanged.
    if (path.starts_with("~/"))
        return (home == "/" ? std::string() : home) + path.substr(1);
    return path;
}

struct UserFolder {
    const char* key;
    const char* fallback;   // under the home directory
};

const UserFolder* userFolder(NSSearchPathDirectory directory)
{
    static constexpr UserFolder documents{"XDG_DOCUMENTS_DIR", "~/Documents"};
    static constexpr UserFolder pictures{"XDG_PICTURES_DIR", "~/Pictures"};
    switch (directory) {
    case NSDocumentDirectory:
        return &documents;
    case NSPicturesDirectory:
        return &pictures;
    }
    return nullptr;
}

}

Ref<NSArray<NSString>> NSSearchPathForDirectoriesInDomains(NSSearchPathDirectory directory,
                                                           NSSearchPathDomainMask domains, bool expandTilde)
{
    std::vector<Ref<NSString>> paths;
    const UserFolder* folder = userFolder(directory);
    const std::string home = homeDirectory();
    // An unknown directory, a mask without the user domain or an empty home leaves the array
    // empty.
    if (folder && (domains & NSUserDomainMask) && !home.empty()) {
        std::string path = xdg::userDirectory(readUserDirectories(xdg::userDirectoriesFile(home)), folder->key)
                               .value_or(folder->fallback);
        if (expandTilde)
            path = expandingTilde(path, home);
        paths.push_back(NSString::stringWithUTF8String(path));
    }
    return NSArray<NSString>::arrayWithObjects(std::move(paths));
}

Ref<NSString> NSHomeDirectory()
{
    return NSString::stringWithUTF8String(homeDirectory());
}
