#pragma once
// Platform-only: the bytes of a photo, read from a descriptor of its file
// (or of memory holding it) as far as a step needs them: its head for the
// header, all of it for the pixels. Reads go by offset, so that the
// descriptor's own position, which whoever handed it over shares, is left
// alone.

#include "ImageIO/Decoding.h"

#include <cstdint>
#include <string>
#include <sys/mman.h>
#include <vector>

namespace imageio {

// Larger files are refused before they are read: no photo we decode needs more.
constexpr std::uint64_t maxFileSize = std::uint64_t{1} << 30;
// Enough for the headers of nearly every photo: EXIF and the frame header
// of a JPEG, the boxes of a HEIF file that hold no pixels.
constexpr std::uint64_t headBytes = 256 << 10;

// A file's bytes are held in pages of their own, which go back to the system
// the moment they are freed: a photo's file read for one drawing leaves
// nothing behind in the heap.
template <typename T>
struct PageAllocator {
    using value_type = T;
    PageAllocator() = default;
    template <typename U>
    PageAllocator(const PageAllocator<U>&) {}

    T* allocate(std::size_t count);
    void deallocate(T* pointer, std::size_t count) { ::munmap(pointer, count * sizeof(T)); }

    template <typename U>
    bool operator==(const PageAllocator<U>&) const { return true; }
};

class PhotoBytes {
public:
    // The descriptor stays its holder's, and open while these bytes are read.
    explicit PhotoBytes(int descriptor) : descriptor_(descriptor) {}

    // At least the first `count` bytes, or all when `count` is 0.
    bool read(std::uint64_t count, std::string& failure);
    Input input() const { return {bytes_.data(), bytes_.size()}; }
    // Every byte of the file has been read.
    bool whole() const { return whole_; }

private:
    int descriptor_;
    std::vector<std::uint8_t, PageAllocator<std::uint8_t>> bytes_;
    bool whole_ = false;
};

}
