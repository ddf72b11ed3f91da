/*
 * Keeps bytes in a vector and carries them from and to files. Reading gathers the whole file
 * before any object is made, so an error midway yields none rather than a part. Writing goes
 * through StagedFile or straight to a descriptor, and the failures of both ways meet at the end of
 * writeToFile.
 */
#include "Foundation/NSData.h"

#include "Foundation/NSString.h"
#include "Foundation/StagedFile.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

Ref<NSData> NSData::dataWithBytes(const void* bytes, std::size_t length)
{
    const auto* first = static_cast<const std::uint8_t*>(bytes);
    // A null pointer counts as no bytes, whatever length says.
    return dataWithBytes(std::vector<std::uint8_t>(first, first + (bytes ? length : 0)));
}

Ref<NSData> NSData::dataWithBytes(std::vector<std::uint8_t> bytes)
{
    Ref<NSData> data = alloc<NSData>();
    data->bytes_ = std::move(bytes);
    return data;
}

Ref<NSData> NSData::dataWithContentsOfFile(const std::string& path, std::string* failure)
{
    auto fail = [&](int error) -> Ref<NSData> {
        if (failure)
            *failure = std::strerror(error);
        return nullptr;
    };
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file)
        return fail(errno);
    std::vector<std::uint8_t> bytes;
    std::uint8_t chunk[65536];
    for (;;) {
        const std::size_t got = std::fread(chunk, 1, sizeof chunk, file.get());
        bytes.insert(bytes.end(), chunk, chunk + got);
        // A short count means the end or an error, which ferror tells apart below. A file of
        // exactly 65536 bytes takes a second read, which gets 0.
        if (got < sizeof chunk)
            break;
    }
    // EIO stands in for an errno of 0, which strerror would describe as success.
    if (std::ferror(file.get()))
        return fail(errno ? errno : EIO);
    return dataWithBytes(std::move(bytes));
}

namespace {

class FileDescriptor {
public:
    // Takes over fd; the negative value of a failed open may be held too and is not closed.
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    // Closes now, so that a failure to close (a late write error) is seen.
    bool close() { return ::close(std::exchange(fd_, -1)) == 0; }

private:
    int fd_;
};

// One write may take fewer bytes than asked, so pointer and length advance by what it took; a call
// interrupted by a signal before writing is made again.
bool writeAll(int fd, const std::uint8_t* bytes, std::size_t length)
{
    while (length > 0) {
        const ssize_t written = ::write(fd, bytes, length);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes += written;
        length -= static_cast<std::size_t>(written);
    }
    return true;
}

// Gives 0, or the errno of the first step that failed, since the chain stops there. The result is
// set before the destructor runs, so its close cannot change it. O_TRUNC empties an existing file
// first: a failure midway leaves neither the old bytes nor all the new.
int writeStraight(const std::string& path, const std::uint8_t* bytes, std::size_t length)
{
    FileDescriptor file(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    return file.valid() && writeAll(file.get(), bytes, length) && file.close() ? 0 : errno;
}

}

bool NSData::writeToFile(NSString* path, bool atomically, std::string* failure) const
{
    std::string reason;
    bool written = false;
    if (!path || path->UTF8String().empty())
        reason = std::strerror(ENOENT);
    else if (atomically)
        written = StagedFile::writeFile(path->UTF8String(), bytes(), length(), reason);
    else if (const int error = writeStraight(path->UTF8String(), bytes(), length()))
        reason = std::strerror(error);
    else
        written = true;
    if (written)
        return true;
    if (failure)
        *failure = reason;
    // The caller's string is filled before this runs the observers. The cast is there because a
    // notification carries a non-const object.
    postFileFailure(NSDataWriteDidFailNotification, const_cast<NSData*>(this), path ? path->UTF8String() : std::string(),
                    reason);
    return false;
}
