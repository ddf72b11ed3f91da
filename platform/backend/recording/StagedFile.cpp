/*
 * Collects appended bytes in a buffer and writes them to a temporary file, which commit() renames
 * over the target. The first failure is kept in failure_, and from then on write(), writeAt() and
 * commit() refuse. Unless commit() succeeded, the destructor deletes the temporary file.
 */
#include "backend/recording/StagedFile.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace backend {

namespace {

constexpr std::size_t bufferSize = 256 * 1024;

// A name in the target's folder that no other staged file of this process,
// nor of another process, uses.
std::string stagedNameFor(const std::string& path)
{
    static std::atomic<unsigned> made{0};
    return path + ".partial-" + std::to_string(getpid()) + "-" + std::to_string(made++);
}

}

std::unique_ptr<StagedFile> StagedFile::create(const std::string& path, std::string& failure)
{
    struct stat existing {};
    // A folder at the target is refused now; otherwise it would come out only at the rename, after
    // all the work.
    if (::stat(path.c_str(), &existing) == 0 && S_ISDIR(existing.st_mode)) {
        failure = std::strerror(EISDIR);
        return nullptr;
    }
    std::string staged = stagedNameFor(path);
    const int descriptor = ::open(staged.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (descriptor < 0) {
        failure = std::strerror(errno);
        return nullptr;
    }
    return std::unique_ptr<StagedFile>(new StagedFile(descriptor, std::move(staged), path));
}

StagedFile::StagedFile(int descriptor, std::string stagedPath, std::string targetPath)
    : descriptor_(descriptor), stagedPath_(std::move(stagedPath)), targetPath_(std::move(targetPath))
{
    buffer_.reserve(bufferSize);
}

StagedFile::~StagedFile()
{
    if (descriptor_ >= 0)
        ::close(descriptor_);
    if (!committed_)
        ::unlink(stagedPath_.c_str());
}

// Takes its reason from errno, so it must be called before anything else can change that; a reason
// already kept stays.
bool StagedFile::fail()
{
    if (failure_.empty())
        failure_ = std::strerror(errno);
    return false;
}

bool StagedFile::write(const void* data, std::size_t size)
{
    if (!failure_.empty())
        return false;
    // Waiting bytes go out first, to keep the order of the calls: with 200 KiB waiting, 100 KiB
    // more would make 300, over the 256, so the 200 are flushed.
    if (buffer_.size() + size > bufferSize && !flush())
        return false;
    // The buffer is empty by now, so a block this large goes straight to the file.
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

// One pwrite may take only part of the data, so it goes on from where that ended, and an
// interrupted call is repeated. The offset is explicit, so overwriting earlier bytes doesn't move
// the place where appending continues.
bool StagedFile::writeAll(std::uint64_t offset, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t wrote = ::pwrite(descriptor_, data, size, static_cast<off_t>(offset));
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            return fail();
        data += wrote;
        size -= static_cast<std::size_t>(wrote);
        offset += static_cast<std::uint64_t>(wrote);
    }
    return true;
}

bool StagedFile::writeAt(std::uint64_t offset, const void* data, std::size_t size)
{
    if (!failure_.empty() || !flush())
        return false;
    // After the flush written_ counts every byte appended, so this refuses a range that would
    // reach past the end.
    if (offset + size > written_) {
        errno = EINVAL;
        return fail();
    }
    return writeAll(offset, static_cast<const char*>(data), size);
}

bool StagedFile::commit()
{
    if (!failure_.empty() || !flush())
        return false;
    // The data must be on the disk before the rename, or a crash could leave the target's name on
    // an incomplete file.
    if (::fsync(descriptor_) != 0)
        return fail();
    const int descriptor = descriptor_;
    // Cleared before the close, so that the destructor doesn't close the same number again, even
    // when this close fails.
    descriptor_ = -1;
    if (::close(descriptor) != 0)
        return fail();
    if (std::rename(stagedPath_.c_str(), targetPath_.c_str()) != 0)
        return fail();
    committed_ = true;
    return true;
}

}
