#include "Foundation/NSData.h"

#include "Foundation/NSString.h"

#include <cerrno>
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
        if (got < sizeof chunk)
            break;
    }
    if (std::ferror(file.get()))
        return fail(errno ? errno : EIO);
    return dataWithBytes(std::move(bytes));
}

namespace {

class FileDescriptor {
public:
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

// The permission bits a new file gets from open(..., 0666): read from the
// kernel, since asking umask() means setting it, for every thread at once.
mode_t newFileMode()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.starts_with("Umask:"))
            return 0666 & ~static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
    return 0644;
}

// Each writer answers 0 or the error number of the step that failed.
int writeStraight(const std::string& path, const std::uint8_t* bytes, std::size_t length)
{
    FileDescriptor file(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    return file.valid() && writeAll(file.get(), bytes, length) && file.close() ? 0 : errno;
}

// Writes the whole file beside the path under a name of its own, makes it
// durable, then puts it in the path's place in one step. On failure the
// temporary file goes and the path keeps what it held.
int writeThroughTemporaryFile(const std::string& path, const std::uint8_t* bytes, std::size_t length)
{
    const std::filesystem::path target(path);
    if (!target.has_filename())
        return EISDIR;
    const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
    // Appended to the dot rather than "." + name: GCC 12 at -O3 warns falsely
    // (-Wrestrict) on a literal put before a string.
    std::string hiddenName = ".";
    hiddenName += target.filename().string();
    hiddenName += ".XXXXXX";
    std::string temporary = (folder / hiddenName).string();
    FileDescriptor file(::mkostemp(temporary.data(), O_CLOEXEC));
    if (!file.valid())
        return errno;

    struct stat existing {};
    const mode_t mode = ::stat(path.c_str(), &existing) == 0 && S_ISREG(existing.st_mode) ? existing.st_mode & 0777
                                                                                            : newFileMode();
    ::fchmod(file.get(), mode);   // left at 0600 if refused: safe, only stricter
    if (!writeAll(file.get(), bytes, length) || ::fsync(file.get()) != 0 || !file.close() ||
        ::rename(temporary.c_str(), path.c_str()) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        return error;
    }
    // The rename itself lasts once the folder is on disk; not every file
    // system can say so, and the file is in place either way.
    FileDescriptor directory(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (directory.valid())
        ::fsync(directory.get());
    return 0;
}

}

bool NSData::writeToFile(NSString* path, bool atomically, std::string* failure) const
{
    int error = ENOENT;
    if (path && !path->UTF8String().empty())
        error = atomically ? writeThroughTemporaryFile(path->UTF8String(), bytes(), length())
                           : writeStraight(path->UTF8String(), bytes(), length());
    if (error && failure)
        *failure = std::strerror(error);
    return error == 0;
}
