/*
 * Gathers appended bytes in memory, writes them at explicit offsets to a uniquely named file
 * beside the target, and renames that file into place on commit. A failed write, flush, close or
 * rename goes through fail(), which records the reason and discards the staged file. From then on
 * finished_ turns further writes and commits away, so a caller may check only the last result.
 */
#include "Foundation/StagedFile.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::size_t bufferSize = 256 * 1024;
// A name left by an earlier process of the same number is skipped, this many times at most.
constexpr int attempts = 100;

// A name beside the target that no other staged file of this process uses;
// the process number keeps other processes' apart.
std::string stagedNameFor(const std::string& path)
{
    // One counter serves all targets and is atomic, so threads staging the same path at once still
    // get different names.
    static std::atomic<unsigned> made{0};
    return path + ".partial-" + std::to_string(getpid()) + "-" + std::to_string(made++);
}

std::string folderOf(const std::string& path)
{
    // "/srv/a" gives "/srv", "/a" gives "/", and a bare "a" gives ".".
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

}

std::unique_ptr<StagedFile> StagedFile::create(const std::string& path, std::string& failure, Options options)
{
    struct stat existing {};
    const bool replaces = ::stat(path.c_str(), &existing) == 0;
    // A trailing slash is refused even when nothing exists there: the suffix would otherwise be
    // added after the slash and name a file inside that folder.
    if (path.ends_with('/') || (replaces && S_ISDIR(existing.st_mode))) {
        failure = std::strerror(EISDIR);
        return nullptr;
    }
    if (!options.permissions && replaces && S_ISREG(existing.st_mode))
        options.permissions = existing.st_mode & 0777;
    const auto creationMode = static_cast<mode_t>(options.permissions.value_or(0666));
    for (int attempt = 0;; ++attempt) {
        std::string staged = stagedNameFor(path);
        const int descriptor = ::open(staged.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, creationMode);
        // Each retry draws a new number; on the hundredth clash the error is reported below
        // instead.
        if (descriptor < 0 && errno == EEXIST && attempt + 1 < attempts)
            continue;
        if (descriptor < 0) {
            failure = std::strerror(errno);
            return nullptr;
        }
        auto file = std::unique_ptr<StagedFile>(new StagedFile(descriptor, std::move(staged), path, options));
        // Exactly the bits asked for, past the umask; where that is refused
        // the file keeps the (stricter) ones it was made with.
        if (options.permissions)
            ::fchmod(descriptor, static_cast<mode_t>(*options.permissions));
        return file;
    }
}

bool StagedFile::writeFile(const std::string& path, const void* data, std::size_t size, std::string& failure,
                           Options options)
{
    std::unique_ptr<StagedFile> file = create(path, failure, options);
    if (!file)
        return false;
    if (file->write(data, size) && file->commit())
        return true;
    // The reason is copied out before the staged file object goes away with it.
    failure = file->failure();
    return false;
}

StagedFile::StagedFile(int descriptor, std::string stagedPath, std::string targetPath, Options options)
    : descriptor_(descriptor), stagedPath_(std::move(stagedPath)), targetPath_(std::move(targetPath)),
      options_(options)
{
    buffer_.reserve(bufferSize);
}

StagedFile::~StagedFile()
{
    if (!finished_)
        discard();
}

void StagedFile::discard()
{
    if (descriptor_ >= 0)
        ::close(descriptor_);
    descriptor_ = -1;
    ::unlink(stagedPath_.c_str());
    finished_ = true;
}

bool StagedFile::fail(int error)
{
    // The first reason stays, as later errors would only be consequences of it.
    if (failure_.empty())
        failure_ = std::strerror(error);
    if (!finished_)
        discard();
    return false;
}

bool StagedFile::write(const void* data, std::size_t size)
{
    if (finished_)
        return false;
    if (buffer_.size() + size > bufferSize && !flush())
        return false;
    // A block this large skips the buffer. Order holds because anything buffered was flushed just
    // above: 10 bytes held plus 256 KiB exceeds the limit.
    if (size >= bufferSize) {
        if (!writeAll(written_, static_cast<const char*>(data), size))
            return false;
        written_ += size;
        return true;
    }
    buffer_.append(static_cast<const char*>(data), size);
    return true;
}

bool StagedFile::flush()
{
    if (!writeAll(written_, buffer_.data(), buffer_.size()))
        return false;
    written_ += buffer_.size();
    buffer_.clear();
    return true;
}

bool StagedFile::writeAll(std::uint64_t offset, const char* data, std::size_t size)
{
    while (size > 0) {
        // A write may take only part of the bytes, so the loop moves on by what was taken. The
        // explicit offset leaves appending undisturbed by writeAt().
        const ssize_t wrote = ::pwrite(descriptor_, data, size, static_cast<off_t>(offset));
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote < 0)
            return fail(errno);
        // Without this, a write that makes no progress would loop forever.
        if (wrote == 0)
            return fail(EIO);
        data += wrote;
        size -= static_cast<std::size_t>(wrote);
        offset += static_cast<std::uint64_t>(wrote);
    }
    return true;
}

bool StagedFile::writeAt(std::uint64_t offset, const void* data, std::size_t size)
{
    // Flushing first makes written_ cover the buffered bytes too, so these can be overwritten as
    // well.
    if (finished_ || !flush())
        return false;
    // Overwriting never extends the file: with 100 bytes written, 4 bytes at 96 fit, but at 97
    // they fail and the whole staged file is discarded.
    if (offset + size > written_)
        return fail(EINVAL);
    return writeAll(offset, static_cast<const char*>(data), size);
}

bool StagedFile::commit()
{
    if (finished_ || !flush())
        return false;
    // The content must reach the disk before the rename, or a crash could leave the target's name
    // on incomplete data.
    if (options_.durable && ::fsync(descriptor_) != 0)
        return fail(errno);
    // Closed here, not after: a late write error shows in close.
    const int descriptor = descriptor_;
    // Cleared before closing, so that discard() after a failed close doesn't close the same number
    // again, which another thread may have been given by then.
    descriptor_ = -1;
    if (::close(descriptor) != 0)
        return fail(errno);
    if (std::rename(stagedPath_.c_str(), targetPath_.c_str()) != 0)
        return fail(errno);
    finished_ = true;
    if (options_.durable) {
        // The rename lasts once the folder is on the disk. Not every file
        // system can say so, and the file is in place either way.
        const int folder = ::open(folderOf(targetPath_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folder >= 0) {
            ::fsync(folder);
            ::close(folder);
        }
    }
    return true;
}
