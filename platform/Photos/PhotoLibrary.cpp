/*
 * Reads a folder tree into a Library. The top folder's own photos form the first album, and each
 * folder directly inside it forms another that takes in what lies beneath. Listing walks the
 * folders, partly on the caller's workers when there is much to read, and numbers photos as it
 * meets them. readLibrary then sorts each album newest first, puts dropped files at the head of
 * the first and passes over empty albums. What is left out with a reason goes through LeftOutLog,
 * which says each path and reason once.
 */
#include "Photos/PhotoLibrary.h"

#include "Foundation/NSLog.h"
#include "Foundation/NSPathUtilities.h"
#include "Foundation/Report.h"
#include "Foundation/WorkGroup.h"
#include "Photos/NameOrder.h"
#include "Photos/UniqueMerge.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <deque>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace photos {

namespace {

// closedir also closes the descriptor that fdopendir took over.
struct DirectoryCloser {
    void operator()(DIR* directory) const { closedir(directory); }
};

constexpr const char* notAFile = "not a file or a folder";

// Changes ASCII letters only, whatever the locale; the bytes of longer UTF-8 characters lie
// outside A to Z and stay as they are.
std::string lowerCase(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

Photo photoOf(std::string path, const struct stat& status)
{
    return Photo{std::move(path), static_cast<std::int64_t>(status.st_mtim.tv_sec),
                 static_cast<std::int64_t>(status.st_mtim.tv_nsec), static_cast<std::uint64_t>(status.st_size)};
}

// A photo in the order it was listed: folders in the order of their names,
// and a folder's photos in the order of theirs.
struct ListedPhoto {
    Photo photo;
    // Position within its album, counted from 0; it settles ties between equal times.
    std::uint64_t listed = 0;
};

struct FolderToList {
    std::string path;
    // Index into Listing::albums_, where 0 is the library folder's own.
    std::size_t album;        // the album its photos join
    bool isLibraryFolder;     // its folders are albums of their own
};

// What one walk through folders has to do and has done.
struct Walk {
    std::vector<FolderToList> toList;     // last in, first listed
    std::deque<FolderToList> linked;      // links to folders, listed once no real folder is left
    std::vector<std::string> folders;     // listed
    std::size_t entriesRead = 0;

    // Takes over what a finished walk found. `toList` is not carried over, because an album's job
    // runs until its own is empty.
    void joinFinished(Walk& other)
    {
        for (FolderToList& link : other.linked)
            linked.push_back(std::move(link));
        for (std::string& folder : other.folders)
            folders.push_back(std::move(folder));
        entriesRead += other.entriesRead;
    }
};

// Lists the library folder by folder. Real folders come first and links to
// folders after them, so that a link into the library leaves out the link,
// not the folder it leads to. The albums' real folders are listed side by
// side on the caller's workers: a large library is mostly file system calls.
class Listing {
public:
    // The library, the log and `aboutToList` are kept by reference and must outlive the listing.
    // With workers, `aboutToList` may be called from several threads at once. Without them,
    // everything runs on the calling thread.
    Listing(Library& library, LeftOutLog& log, const std::function<void(const std::string&)>& aboutToList,
            WorkQueue* workers)
        : library_(library), log_(log), aboutToList_(aboutToList), workers_(workers)
    {
    }

    void run(const std::string& folder)
    {
        newAlbum();   // the library folder's own
        Walk walk;
        // This call alone has `isLibraryFolder` set, so it creates all the remaining albums. The
        // vectors of albums do not grow afterwards, which lets the jobs index them without a lock.
        list({folder, 0, true}, walk);
        listAlbumsSideBySide(walk);
        // The links, one after another: each may lead to more.
        while (!walk.toList.empty() || !walk.linked.empty()) {
            // The next link waits until the real folders found under the previous one are done.
            if (walk.toList.empty()) {
                walk.toList.push_back(std::move(walk.linked.front()));
                walk.linked.pop_front();
            }
            FolderToList next = std::move(walk.toList.back());
            walk.toList.pop_back();
            list(next, walk);
        }
        library_.folders = std::move(walk.folders);
        library_.entriesRead = walk.entriesRead;
    }

    std::vector<std::vector<ListedPhoto>>& albums() { return albums_; }
    std::vector<std::pair<std::string, std::string>>& albumFolders() { return albumFolders_; }

private:
    struct Found {
        std::string name;
        bool folder;
        bool link;
        struct stat status;
    };

    void newAlbum()
    {
        albums_.emplace_back();
        listedInAlbum_.push_back(0);
    }

    // Each album's folders in one job: only that job adds to the album.
    void listAlbumsSideBySide(Walk& walk)
    {
        std::vector<FolderToList> albums = std::move(walk.toList);
        walk.toList.clear();
        std::reverse(albums.begin(), albums.end());   // in the order of their names
        // Sized before any job starts, since each job keeps a reference to its element.
        std::vector<Walk> walks(albums.size());
        const auto listAlbum = [this](Walk& walk, FolderToList album) {
            walk.toList.push_back(std::move(album));
            while (!walk.toList.empty()) {
                FolderToList folder = std::move(walk.toList.back());
                walk.toList.pop_back();
                list(folder, walk);
            }
        };
        // A small library lists sooner than it is handed to other threads: the
        // albums go side by side only once those listed hold many entries.
        std::size_t i = 0;
        // Without workers this loop lists every album. With them, if the library folder held 500
        // entries and the first three albums 4,000 each, the count goes 500, 4,500, 8,500, 12,500:
        // three are listed here and the rest become jobs.
        for (std::size_t entries = walk.entriesRead; i < albums.size() && (!workers_ || entries < 10'000); ++i) {
            listAlbum(walks[i], std::move(albums[i]));
            entries += walks[i].entriesRead;
        }
        if (i < albums.size()) {
            WorkGroup group(*workers_);
            for (; i < albums.size(); ++i)
                group.run([&listAlbum, &walk = walks[i], album = std::move(albums[i])]() mutable {
                    listAlbum(walk, std::move(album));
                });
            // The jobs write into `walks`, so all must be done before the results are joined.
            group.wait();
        }
        // Joined in the order of the albums' names, whichever job ended first, so the order of
        // links and folders does not depend on timing.
        for (Walk& done : walks)
            walk.joinFinished(done);
    }

    // True the first time a folder is met, by whatever path. This also ends loops, such as a link
    // that leads back to a folder above it. The jobs share the set, hence the lock.
    bool firstVisit(const struct stat& status)
    {
        const std::lock_guard<std::mutex> lock(visitedMutex_);
        return visited_.insert({status.st_dev, status.st_ino}).second;
    }

    // Lists one folder without recursion: its photos join the album at once, while its folders are
    // queued in `walk` for the caller's loop.
    void list(const FolderToList& folder, Walk& walk)
    {
        // Told before the folder is opened, so that a watch set here covers changes made during
        // the reading.
        if (aboutToList_)
            aboutToList_(folder.path);
        const int descriptor = ::open(folder.path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        struct stat status{};
        if (descriptor < 0 || fstat(descriptor, &status) != 0) {
            // Kept first, because close may change errno.
            const int error = errno;
            if (descriptor >= 0)
                ::close(descriptor);
            // A library folder that does not exist is simply an empty library and passes in
            // silence; its other errors are logged.
            if (!folder.isLibraryFolder)
                log_.leaveOut(folder.path, std::strerror(error));
            else if (error != ENOENT)
                NSLog("%s: the photo library cannot be read: %s", foundation::escaped(folder.path).c_str(),
                      std::strerror(error));
            return;
        }
        if (!firstVisit(status)) {
            ::close(descriptor);
            log_.leaveOut(folder.path, "a folder the library holds already");
            return;
        }
        // From here the stream owns the descriptor; only when fdopendir fails is it still ours to
        // close.
        std::unique_ptr<DIR, DirectoryCloser> directory(fdopendir(descriptor));
        if (!directory) {
            ::close(descriptor);
            log_.leaveOut(folder.path, std::strerror(errno));
            return;
        }
        walk.folders.push_back(folder.path);
        std::vector<Found> found;
        while (const dirent* entry = readdir(directory.get())) {
            // Counted before the filter, so hidden entries count too: this measures the reading
            // done, which decides when albums go to the workers.
            ++walk.entriesRead;
            if (entry->d_name[0] == '.')
                continue;
            if (std::optional<Found> kept = look(dirfd(directory.get()), folder.path, *entry))
                found.push_back(std::move(*kept));
        }
        directory.reset();
        sortByName(found);
        std::vector<FolderToList> inside;
        for (Found& item : found) {
            std::string path = folder.path + "/" + item.name;
            if (!item.folder) {
                // The album's counter runs on through all its folders, so photos reached later
                // through a link are numbered after those already there.
                albums_[folder.album].push_back({photoOf(std::move(path), item.status), listedInAlbum_[folder.album]++});
                continue;
            }
            std::size_t album = folder.album;
            // Only folders directly in the library folder open an album; deeper ones pass on their
            // parent's, so the photos of "2020/May" join "2020". `albumFolders_` grows in step
            // with `albums_`, one behind it, as album 0 has no entry.
            if (folder.isLibraryFolder) {
                album = albums_.size();
                newAlbum();
                albumFolders_.emplace_back(item.name, path);
            }
            FolderToList next{std::move(path), album, false};
            if (item.link)
                walk.linked.push_back(std::move(next));
            else
                inside.push_back(std::move(next));
        }
        // Last in, first listed: the first folder by name next.
        for (auto next = inside.rbegin(); next != inside.rend(); ++next)
            walk.toList.push_back(std::move(*next));
    }

    // The entry as a photo or a folder, or nothing for anything else.
    std::optional<Found> look(int folder, const std::string& folderPath, const dirent& entry)
    {
        const std::string name = entry.d_name;
        const bool photoNamed = isPhotoName(name);
        // The folder says the kind of most entries: a file not named as a photo needs no look.
        if (entry.d_type == DT_REG && !photoNamed)
            return std::nullopt;
        // DT_UNKNOWN goes on to the checks below: some file systems do not give the kind of an
        // entry.
        if (entry.d_type != DT_REG && entry.d_type != DT_DIR && entry.d_type != DT_LNK && entry.d_type != DT_UNKNOWN) {
            if (photoNamed)
                log_.leaveOut(folderPath + "/" + name, notAFile);
            return std::nullopt;
        }
        Found item{name, false, entry.d_type == DT_LNK, {}};
        // Looks at the entry itself, without following it, since the next call follows links and
        // could not tell one from its target.
        if (entry.d_type == DT_UNKNOWN) {
            struct stat own{};
            if (fstatat(folder, name.c_str(), &own, AT_SYMLINK_NOFOLLOW) == 0)
                item.link = S_ISLNK(own.st_mode);
        }
        // Follows links, so a linked photo has its target's size and time. A link that leads
        // nowhere ends here and is logged, whatever its name.
        if (fstatat(folder, name.c_str(), &item.status, 0) != 0) {
            log_.leaveOut(folderPath + "/" + name, std::strerror(errno));
            return std::nullopt;
        }
        // Tested before the name matters: a folder called "trip.jpg" is still a folder.
        if (S_ISDIR(item.status.st_mode)) {
            item.folder = true;
            return item;
        }
        if (photoNamed && S_ISREG(item.status.st_mode))
            return item;
        if (photoNamed)
            log_.leaveOut(folderPath + "/" + name, notAFile);
        return std::nullopt;
    }

    // Each name's key is worked out once.
    void sortByName(std::vector<Found>& items) const
    {
        // Keys are sorted with their indices, so each item, which carries a whole `stat`, is moved
        // only after the order is known.
        std::vector<std::pair<NameOrder::Key, std::size_t>> keyed;
        keyed.reserve(items.size());
        for (std::size_t i = 0; i < items.size(); ++i)
            keyed.emplace_back(order_.key(items[i].name), i);
        std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<Found> sorted;
        sorted.reserve(items.size());
        for (const auto& [key, index] : keyed)
            sorted.push_back(std::move(items[index]));
        items = std::move(sorted);
    }

    // Inode numbers are unique only within one file system, so the device is part of the identity.
    struct FolderIdentity {
        dev_t device;
        ino_t inode;
        bool operator==(const FolderIdentity&) const = default;
    };
    struct FolderIdentityHash {
        std::size_t operator()(const FolderIdentity& id) const
        {
            return std::hash<std::uint64_t>()(static_cast<std::uint64_t>(id.inode) * 31 + static_cast<std::uint64_t>(id.device));
        }
    };

    Library& library_;
    LeftOutLog& log_;
    const std::function<void(const std::string&)>& aboutToList_;
    WorkQueue* workers_;
    const NameOrder order_;
    std::mutex visitedMutex_;
    std::unordered_set<FolderIdentity, FolderIdentityHash> visited_;   // guarded by visitedMutex_
    std::vector<std::vector<ListedPhoto>> albums_;
    std::vector<std::uint64_t> listedInAlbum_;
    std::vector<std::pair<std::string, std::string>> albumFolders_;   // name and path of albums_[1...]
};

// Newest first; photos of the same moment in the order they were listed.
std::vector<Photo> newestFirst(std::vector<ListedPhoto> listed)
{
    // `listed` differs between any two photos of an album, so the order is total and std::sort,
    // which is not stable, still gives the same result each time.
    std::sort(listed.begin(), listed.end(), [](const ListedPhoto& a, const ListedPhoto& b) {
        if (a.photo.modified != b.photo.modified)
            return a.photo.modified > b.photo.modified;
        if (a.photo.modifiedNanoseconds != b.photo.modifiedNanoseconds)
            return a.photo.modifiedNanoseconds > b.photo.modifiedNanoseconds;
        return a.listed < b.listed;
    });
    std::vector<Photo> photos;
    photos.reserve(listed.size());
    for (ListedPhoto& item : listed)
        photos.push_back(std::move(item.photo));
    return photos;
}

// The dropped photos that are files named as photos, the latest first, each once.
std::vector<Photo> droppedPhotos(const std::vector<std::string>& dropped, LeftOutLog& log)
{
    std::vector<Photo> photos;
    // Backwards, so that the file dropped last comes first.
    for (auto given = dropped.rbegin(); given != dropped.rend(); ++given) {
        const std::string path = absolutePath(*given);
        struct stat status{};
        // One gone since it was dropped is gone without a word, as from the library's folder.
        if (stat(path.c_str(), &status) != 0)
            continue;
        if (!isPhotoName(path))
            log.leaveOut(path, "not named as an image in a format we read (JPEG, PNG, WebP, HEIF, AVIF, JPEG XL, GIF)");
        else if (!S_ISREG(status.st_mode))
            log.leaveOut(path, notAFile);
        else
            photos.push_back(photoOf(path, status));
    }
    return photos;
}

}

// The last part of the path: "/home/Pictures" gives "Pictures". Where nothing follows the last
// slash, as in "/", the whole path is the name.
std::string albumName(const std::string& folder)
{
    const std::size_t slash = folder.find_last_of('/');
    const std::string name = slash == std::string::npos ? folder : folder.substr(slash + 1);
    return name.empty() ? folder : name;
}

// Changes whenever the file's path, time or size does. A path cannot contain a zero byte, so one
// marks its end. A file of 2048 bytes modified at 1700000000 s and 5 ns ends in
// "1700000000.5/2048"; the nanoseconds are not padded, so this is no decimal fraction.
std::string freshnessKey(const Photo& photo)
{
    std::string key = photo.path;
    key += '\0';
    key += std::to_string(photo.modified);
    key += '.';
    key += std::to_string(photo.modifiedNanoseconds);
    key += '/';
    key += std::to_string(photo.size);
    return key;
}

void LeftOutLog::leaveOut(const std::string& path, const std::string& why)
{
    {
        // Guards the set alone; the message is written after the lock is released, so other
        // threads do not wait for it.
        const std::lock_guard<std::mutex> lock(mutex_);
        if (!said_.insert(path + '\0' + why).second)
            return;
    }
    NSLog("%s: left out of the photo library: %s", foundation::escaped(path).c_str(), foundation::escaped(why).c_str());
}

bool isPhotoName(const std::string& name)
{
    static const std::unordered_set<std::string> extensions{"jpg", "jpeg", "jpe", "jfif", "png", "webp",
                                                            "heic", "heif", "hif", "avif", "jxl", "gif"};
    // Searching for the slash as well keeps a dot in a folder's name from counting: in "a.b/photo"
    // the slash is found last, so there is no extension.
    const std::size_t dot = name.find_last_of("./");
    // Refuses a trailing dot and anything longer than five characters after the dot, which no
    // listed extension reaches.
    if (dot == std::string::npos || name[dot] != '.' || dot + 1 == name.size() || name.size() - dot > 6)
        return false;
    return extensions.count(lowerCase(name.substr(dot + 1))) > 0;
}

// Works on the text alone: the path need not exist and links are not resolved. "/a/./b//../c"
// becomes "/a/c", and ".." at the root is dropped.
std::string absolutePath(const std::string& path)
{
    std::string full = path;
    if (full.empty() || full[0] != '/') {
        char here[4096];
        if (getcwd(here, sizeof here))
            full = std::string(here) + "/" + path;
    }
    std::vector<std::string> parts;
    std::size_t start = 0;
    // The last part ends at `full.size()`, which puts `start` one past it and ends the loop.
    while (start <= full.size()) {
        const std::size_t end = std::min(full.find('/', start), full.size());
        const std::string part = full.substr(start, end - start);
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    std::string result;
    for (const std::string& part : parts)
        result += "/" + part;
    return result.empty() ? "/" : result;
}

// A folder that was given wins over the user's Pictures folder. The result is empty when the
// system names none, which readLibrary takes as no folder to list.
std::string libraryFolder(const std::string& given)
{
    if (!given.empty())
        return absolutePath(given);
    Ref<NSArray<NSString>> folders = NSSearchPathForDirectoriesInDomains(NSPicturesDirectory, NSUserDomainMask, true);
    if (!folders || folders->count() == 0)
        return {};
    return absolutePath(folders->objectAtIndex(0)->UTF8String());
}

Library readLibrary(const std::string& folder, const std::vector<std::string>& dropped, LeftOutLog& log,
                    const std::function<void(const std::string&)>& aboutToList, WorkQueue* workers)
{
    Library library{folder, {}, {}, 0};
    Listing listing(library, log, aboutToList, workers);
    // Without a folder nothing is listed, but album 0 must still exist for the dropped photos
    // below.
    if (!folder.empty())
        listing.run(folder);
    else
        listing.albums().emplace_back();
    std::vector<std::vector<ListedPhoto>>& albums = listing.albums();

    std::vector<Photo> first = droppedPhotos(dropped, log);
    // Dropped photos keep their place ahead of the folder's own, which follow newest first; the
    // path is the key that identifies a photo.
    appendUnseen(first, newestFirst(std::move(albums[0])), [](const Photo& photo) { return photo.path; });
    if (!first.empty())
        library.albums.push_back(Album{albumName(folder), folder, std::move(first)});
    for (std::size_t i = 1; i < albums.size(); ++i) {
        if (albums[i].empty())
            continue;
        // Album i has its name and path at i - 1. Both are moved out, as the listing is not used
        // again.
        auto& [name, path] = listing.albumFolders()[i - 1];
        library.albums.push_back(Album{std::move(name), std::move(path), newestFirst(std::move(albums[i]))});
    }
    return library;
}

Library readLibrary(const std::string& folder, const std::vector<std::string>& dropped)
{
    // This log lasts for one call, so a later call says again what it leaves out.
    LeftOutLog log;
    return readLibrary(folder, dropped, log);
}

// On success the two indices point at the first match. On failure `album` equals the number of
// albums and neither may be used as an index.
bool Library::find(const std::string& path, std::size_t& album, std::size_t& photo) const
{
    for (album = 0; album < albums.size(); ++album)
        for (photo = 0; photo < albums[album].photos.size(); ++photo)
            if (albums[album].photos[photo].path == path)
                return true;
    return false;
}

}
