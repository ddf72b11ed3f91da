#include "Photos/PhotoLibrary.h"

#include "Foundation/NSData.h"
#include "Foundation/NSLog.h"
#include "Foundation/NSPathUtilities.h"
#include "Foundation/WorkQueue.h"
#include "ImageIO/CGImageSource.h"
#include "Photos/NameOrder.h"
#include "backend/Report.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace photos {

namespace {

struct DirectoryCloser {
    void operator()(DIR* directory) const { closedir(directory); }
};

struct Entry {
    std::string name;
    std::string path;
    struct stat status{};
    int error = 0;   // why it could not be looked at (a link to nowhere, say), or none
};

void leaveOut(const std::string& path, const std::string& why)
{
    NSLog("%s: left out of the photo library: %s", backend::escaped(path).c_str(), backend::escaped(why).c_str());
}

// The entries of a folder that are not hidden, followed through links; the
// reason (errno) when the folder cannot be read, or 0.
int readEntries(const std::string& folder, std::vector<Entry>& entries)
{
    std::unique_ptr<DIR, DirectoryCloser> directory(opendir(folder.c_str()));
    if (!directory)
        return errno;
    while (const dirent* found = readdir(directory.get())) {
        const std::string name = found->d_name;
        if (name.empty() || name[0] == '.')
            continue;
        Entry entry{name, folder + "/" + name, {}, 0};
        if (stat(entry.path.c_str(), &entry.status) != 0)
            entry.error = errno;
        entries.push_back(std::move(entry));
    }
    return 0;
}

// Sorts the items by their names, each name's key worked out once.
template <typename Item, typename NameOf>
void sortByName(std::vector<Item>& items, const NameOrder& order, NameOf nameOf)
{
    std::vector<std::pair<NameOrder::Key, Item>> keyed;
    keyed.reserve(items.size());
    for (Item& item : items)
        keyed.emplace_back(order.key(nameOf(item)), std::move(item));
    std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (std::size_t i = 0; i < items.size(); ++i)
        items[i] = std::move(keyed[i].second);
}

// Where a photo's header lies, as a rule: its first bytes (a JPEG's EXIF
// block is at most 64 KiB).
constexpr std::size_t headerBytes = 256 * 1024;

// The file's first bytes, up to `limit`; none when it cannot be read.
Ref<NSData> firstBytesOf(const std::string& path, std::size_t limit, std::string& failure)
{
    const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0) {
        failure = std::strerror(errno);
        return nullptr;
    }
    std::vector<std::uint8_t> bytes(limit);
    std::size_t got = 0;
    while (got < limit) {
        const ssize_t n = ::read(file, bytes.data() + got, limit - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    ::close(file);
    bytes.resize(got);
    return NSData::dataWithBytes(std::move(bytes));
}

// Why the file is no photo, or nothing when it is one. The header is read
// from the file's first bytes, and from the whole file only when those do
// not tell: a large library is listed without reading every photo whole.
std::string whyNoPhoto(const std::string& path, std::uint64_t size)
{
    std::string failure;
    imageio::Properties properties;
    if (size > headerBytes) {
        Ref<NSData> first = firstBytesOf(path, headerBytes, failure);
        Ref<CGImageSource> source = first ? CGImageSourceCreateWithData(first) : nullptr;
        if (source && source->properties(properties, failure))
            return {};
        failure.clear();
    }
    Ref<CGImageSource> source = CGImageSourceCreateWithFile(path, &failure);
    if (!source)
        return failure.empty() ? std::string("cannot be read") : failure;
    if (source->properties(properties, failure))
        return {};
    return failure.empty() ? std::string("not a photo") : failure;
}

// Reads the headers on threads of their own: a large folder is mostly
// waiting for the disk.
std::vector<std::string> whyNoPhotos(const std::vector<const Entry*>& files)
{
    std::vector<std::string> reasons(files.size());
    std::atomic<std::size_t> next = 0;
    const auto work = [&] {
        for (std::size_t i = next++; i < files.size(); i = next++)
            reasons[i] = whyNoPhoto(files[i]->path, static_cast<std::uint64_t>(files[i]->status.st_size));
    };
    const std::size_t helpers = std::min<std::size_t>(WorkQueue::defaultThreadCount(), files.size() / 64);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < helpers; ++i)
        threads.emplace_back(work);
    work();
    for (std::thread& thread : threads)
        thread.join();
    return reasons;
}

std::vector<Photo> photosOf(const std::vector<const Entry*>& files)
{
    std::vector<Photo> photos;
    const std::vector<std::string> reasons = whyNoPhotos(files);
    for (std::size_t i = 0; i < files.size(); ++i) {
        const Entry& entry = *files[i];
        if (!reasons[i].empty()) {
            leaveOut(entry.path, reasons[i]);
            continue;
        }
        photos.push_back(Photo{entry.path, static_cast<std::int64_t>(entry.status.st_mtim.tv_sec),
                               static_cast<std::int64_t>(entry.status.st_mtim.tv_nsec)});
    }
    return photos;
}

Album albumOf(const std::string& name, const std::string& folder, std::vector<Entry> entries, const NameOrder& order)
{
    Album album{name, folder, {}};
    sortByName(entries, order, [](const Entry& entry) { return entry.name; });
    std::vector<const Entry*> files;
    for (const Entry& entry : entries) {
        if (entry.error != 0)
            leaveOut(entry.path, std::strerror(entry.error));
        else if (S_ISREG(entry.status.st_mode))
            files.push_back(&entry);
        else if (!S_ISDIR(entry.status.st_mode))
            leaveOut(entry.path, "not a file or a folder");
    }
    album.photos = photosOf(files);
    // Stable: photos of the same moment stay in the order of their names.
    std::stable_sort(album.photos.begin(), album.photos.end(), [](const Photo& a, const Photo& b) {
        if (a.modified != b.modified)
            return a.modified > b.modified;
        return a.modifiedNanoseconds > b.modifiedNanoseconds;
    });
    return album;
}

std::string baseName(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    return name.empty() ? path : name;
}

}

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

std::string libraryFolder(const std::string& given)
{
    if (!given.empty())
        return absolutePath(given);
    Ref<NSArray<NSString>> folders = NSSearchPathForDirectoriesInDomains(NSPicturesDirectory, NSUserDomainMask, true);
    if (!folders || folders->count() == 0)
        return {};
    return absolutePath(folders->objectAtIndex(0)->UTF8String());
}

// The dropped photos that are files and photos, the latest first, each once.
std::vector<Photo> droppedPhotos(const std::vector<std::string>& dropped)
{
    std::vector<Entry> entries;
    for (auto path = dropped.rbegin(); path != dropped.rend(); ++path) {
        Entry entry{*path, absolutePath(*path), {}};
        const bool seen = std::any_of(entries.begin(), entries.end(), [&](const Entry& e) { return e.path == entry.path; });
        if (!seen && stat(entry.path.c_str(), &entry.status) == 0 && S_ISREG(entry.status.st_mode))
            entries.push_back(std::move(entry));
    }
    std::vector<const Entry*> files;
    for (const Entry& entry : entries)
        files.push_back(&entry);
    return photosOf(files);
}

Library readLibrary(const std::string& folder, const std::vector<std::string>& dropped)
{
    Library library{folder, {}};
    const NameOrder order;
    std::vector<Entry> entries;
    if (const int error = folder.empty() ? 0 : readEntries(folder, entries); error != 0 && error != ENOENT)
        NSLog("%s: the photo library cannot be read: %s", backend::escaped(folder).c_str(), std::strerror(error));
    library.albums.push_back(albumOf(baseName(folder), folder, entries, order));
    std::vector<Photo> first = droppedPhotos(dropped);
    for (Photo& photo : library.albums.front().photos)
        if (std::none_of(first.begin(), first.end(), [&](const Photo& p) { return p.path == photo.path; }))
            first.push_back(std::move(photo));
    library.albums.front().photos = std::move(first);
    std::vector<const Entry*> folders;
    for (const Entry& entry : entries)
        if (entry.error == 0 && S_ISDIR(entry.status.st_mode))
            folders.push_back(&entry);
    sortByName(folders, order, [](const Entry* entry) { return entry->name; });
    for (const Entry* inside : folders) {
        std::vector<Entry> insideEntries;
        if (const int error = readEntries(inside->path, insideEntries); error != 0)
            leaveOut(inside->path, std::strerror(error));
        else
            library.albums.push_back(albumOf(inside->name, inside->path, std::move(insideEntries), order));
    }
    return library;
}

bool Library::find(const std::string& path, std::size_t& album, std::size_t& photo) const
{
    for (album = 0; album < albums.size(); ++album)
        for (photo = 0; photo < albums[album].photos.size(); ++photo)
            if (albums[album].photos[photo].path == path)
                return true;
    return false;
}

}
