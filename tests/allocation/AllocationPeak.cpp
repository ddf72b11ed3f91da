// operator new and delete replaced for the whole program: each block carries
// its size in a header in front of it.

#include "AllocationPeak.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<std::size_t> heldBytes{0};
std::atomic<std::size_t> peakBytes{0};
// A full maximum alignment, more than the size needs, so that the pointer handed out stays as
// aligned as malloc's own.
constexpr std::size_t header = alignof(std::max_align_t);

void* take(std::size_t size) noexcept
{
    auto* block = static_cast<unsigned char*>(std::malloc(size + header));
    if (!block)
        return nullptr;
    *reinterpret_cast<std::size_t*>(block) = size;
    // fetch_add yields the count before the addition, so the size is added again to get this
    // thread's new total. The header itself is not counted.
    const std::size_t now = heldBytes.fetch_add(size) + size;
    std::size_t peak = peakBytes.load();
    // A failed exchange reloads peak, so the loop ends once this total is stored or another thread
    // has recorded one at least as high. With 100 held and a peak of 120, taking 50 raises the
    // peak to 150.
    while (now > peak && !peakBytes.compare_exchange_weak(peak, now)) {
    }
    return block + header;
}

void give(void* pointer) noexcept
{
    if (!pointer)
        return;
    auto* block = static_cast<unsigned char*>(pointer) - header;
    heldBytes.fetch_sub(*reinterpret_cast<std::size_t*>(block));
    std::free(block);
}

void* takeOrThrow(std::size_t size)
{
    if (void* pointer = take(size))
        return pointer;
    throw std::bad_alloc();
}

}

namespace allocation {

std::size_t held() { return heldBytes.load(); }
std::size_t peak() { return peakBytes.load(); }
// The peak restarts from what is held now, not from zero, so blocks still alive stay part of it.
void resetPeak() { peakBytes.store(heldBytes.load()); }

}

void* operator new(std::size_t size) { return takeOrThrow(size); }
void* operator new[](std::size_t size) { return takeOrThrow(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return take(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return take(size); }
void operator delete(void* pointer) noexcept { give(pointer); }
void operator delete[](void* pointer) noexcept { give(pointer); }
// The size passed in is ignored: the header holds the one that was counted.
void operator delete(void* pointer, std::size_t) noexcept { give(pointer); }
void operator delete[](void* pointer, std::size_t) noexcept { give(pointer); }
void operator delete(void* pointer, const std::nothrow_t&) noexcept { give(pointer); }
void operator delete[](void* pointer, const std::nothrow_t&) noexcept { give(pointer); }
