/*
 * Reads a photo's file into memory in steps: one call may take only the head, and a later one
 * grows the buffer and reads just the bytes after it. The buffer's pages come from mmap through
 * the allocator. Once the file's end is reached, further calls return at once.
 */
#include "ImageIO/PhotoBytes.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace imageio {

template <typename T>
T* PageAllocator<T>::allocate(std::size_t count)
{
    void* pages = ::mmap(nullptr, count * sizeof(T), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pages == MAP_FAILED)
        throw std::bad_alloc();
    return static_cast<T*>(pages);
}

// The allocator's allocate() is defined in this file alone, so other files link against this
// instantiation.
template struct PageAllocator<std::uint8_t>;

bool PhotoBytes::read(std::uint64_t count, std::string& failure)
{
    if (whole_ || (count > 0 && bytes_.size() >= count))
        return true;
    struct stat status {};
    if (::fstat(descriptor_, &status) != 0) {
        failure = std::strerror(errno);
        return false;
    }
    const auto size = static_cast<std::uint64_t>(status.st_size);
    if (size > maxFileSize) {
        failure = "the file is too large (" + std::to_string(size) + " bytes)";
        return false;
    }
    const std::uint64_t limit = count > 0 ? count : maxFileSize;
    const std::size_t held = bytes_.size();
    try {
        bytes_.resize(static_cast<std::size_t>(std::min(size, limit)));
    } catch (const std::bad_alloc&) {
        failure = "not enough memory for the file's " + std::to_string(size) + " bytes";
        return false;
    }
    // What was read of the head before stays.
    std::size_t got = std::min(held, bytes_.size());
    while (got < bytes_.size()) {
        const ssize_t n = ::pread(descriptor_, bytes_.data() + got, bytes_.size() - got, static_cast<off_t>(got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            failure = std::strerror(errno);
            return false;
        }
        if (n == 0)
            break;   // the file shrank while we read it: decode what is there
        got += static_cast<std::size_t>(n);
    }
    // With a count of 256 KiB, a 1 MiB file leaves this false and a 100 KiB file makes it true. A
    // file that ended early counts as whole too.
    whole_ = size <= limit || got < bytes_.size();
    bytes_.resize(got);
    return true;
}

}
