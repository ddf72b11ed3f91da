#pragma once
// The photo library: a folder of photos. The folder's own photos are the
// first album, and each folder inside it (not hidden) is another, holding
// every photo beneath it at any depth, in the order of their names as a file
// manager lists them (NameOrder). An album's photos are newest first; an
// album without any is not listed.
//
// The library is listed from directory entries alone: a file is a photo by
// its name (the usual extensions of the formats we read, in any case), and
// its time, size and kind come from the folder (fstatat). No photo is opened
// to list it; whether its content is a photo shows when its thumbnail is
// made. Links are followed, each folder once: a folder reached again (a
// loop, a second link to it) is left out. What is left out (a link that leads
// nowhere, a folder that cannot be read or was reached before, a photo's
// name on something that is no file) gets one log line naming it and saying
// why. A missing folder is an empty library, not an error.

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

class WorkQueue;

namespace photos {

struct Photo {
    std::string path;          // absolute
    std::int64_t modified = 0; // seconds since the epoch, as the file system tells
    std::int64_t modifiedNanoseconds = 0;
    std::uint64_t size = 0;    // bytes
};

// What anything kept about a photo is kept under: its path, modification
// time and size, so that a photo replaced under its name is another photo.
std::string freshnessKey(const Photo& photo);

struct Album {
    std::string name;
    std::string folder;
    std::vector<Photo> photos;   // newest first
};

// The name an album of that folder goes by: the folder's last name.
std::string albumName(const std::string& folder);

struct Library {
    std::string folder;
    std::vector<Album> albums;          // the folder's own album first, when it has photos
    std::vector<std::string> folders;   // every folder listed, the library's own first
    std::size_t entriesRead = 0;        // directory entries looked at, hidden ones too

    // The album and index of the photo at that path, or false.
    bool find(const std::string& path, std::size_t& album, std::size_t& photo) const;
};

// The lines said about what a library leaves out, so that reading the same
// library again says each only once. Any thread.
class LeftOutLog {
public:
    void leaveOut(const std::string& path, const std::string& why);

private:
    std::mutex mutex_;
    std::unordered_set<std::string> said_;
};

// A name the photo formats we read (JPEG, PNG, WebP, HEIF, AVIF, JPEG XL, GIF) go by.
bool isPhotoName(const std::string& name);

// Lists the folder. Photos dropped in from elsewhere (absolute paths,
// latest last) lead the first album, the latest first. `aboutToList` is told
// each folder before it is read (so that a watch set on it then misses no
// change). With workers, the albums are listed side by side on them (the
// caller may be one of them). Call off the main thread: a large library takes
// a while.
Library readLibrary(const std::string& folder, const std::vector<std::string>& dropped, LeftOutLog& log,
                    const std::function<void(const std::string&)>& aboutToList = {}, WorkQueue* workers = nullptr);
Library readLibrary(const std::string& folder, const std::vector<std::string>& dropped = {});

// The folder the library lives in: the given one, or the user's pictures folder.
std::string libraryFolder(const std::string& given);

// An absolute path with "." and ".." taken out and without a trailing slash.
std::string absolutePath(const std::string& path);

}
