#pragma once
// The photo library: a folder of photos. The folder itself is the first
// album, and each folder inside it (one level, not hidden) is another, in the
// order of their names as a file manager lists them (NameOrder). An album's
// photos are its files that are images, newest first. What is left out (a file
// that is no image or whose header is broken, a link that leads nowhere, a
// folder that cannot be read) gets one log line naming it and saying why. A
// missing folder is an empty library, not an error.

#include <cstdint>
#include <string>
#include <vector>

namespace photos {

struct Photo {
    std::string path;          // absolute
    std::int64_t modified = 0; // seconds since the epoch, as the file system tells
    std::int64_t modifiedNanoseconds = 0;
};

struct Album {
    std::string name;
    std::string folder;
    std::vector<Photo> photos;   // newest first
};

struct Library {
    std::string folder;
    std::vector<Album> albums;   // the folder's own album first

    // The album and index of the photo at that path, or false.
    bool find(const std::string& path, std::size_t& album, std::size_t& photo) const;
};

// Reads the folder once: lists its files and reads each one's header.
// Photos dropped in from elsewhere (absolute paths, latest last) lead the
// first album, the latest first. Call off the main thread: a large library
// takes a while.
Library readLibrary(const std::string& folder, const std::vector<std::string>& dropped = {});

// The folder the library lives in: the given one, or the user's pictures folder.
std::string libraryFolder(const std::string& given);

// An absolute path with "." and ".." taken out and without a trailing slash.
std::string absolutePath(const std::string& path);

}
