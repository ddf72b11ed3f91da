#pragma once
// How large buffers of pixels sit in memory. Both work on the pages wholly
// inside the memory given: a page it shares at either end may hold someone
// else's bytes.

#include <cstddef>

// Asks the kernel to back fresh memory of many megabytes with huge pages
// (2 MiB on x86-64) where it offers them: a buffer written whole then takes
// one page fault where it took 512, and is unmapped as fast when it goes.
// Smaller memory, which the allocator may share out again, is left as it is.
void preferHugePages(void* data, std::size_t size);

// Hands memory back to the system while it is still allocated: a large
// buffer read once, piece by piece, gives each piece's pages back as soon as
// it is read, so that the buffer shrinks as whatever it fills grows, and
// freeing it at the end has next to nothing left to unmap. The buffer is
// freed as ever; what it held in the released pages is gone (they read as
// zeros if touched again).
void releasePages(void* data, std::size_t size);

// Moves the bytes of `from` into `to` (`size` bytes each) by moving their
// pages, not copying them, where both are private anonymous memory mapped
// on their own (never the allocator's heap, a file or shared memory) and sit
// at the same offset within a page: the whole pages of `from` then take the
// place of `to`'s, and only the bytes at either end are copied. What `from`'s
// whole pages held is gone after it (they stay mapped, and read as zeros);
// the memory is freed as ever. False, with nothing changed, where they
// cannot be moved.
bool movePages(void* from, void* to, std::size_t size);
