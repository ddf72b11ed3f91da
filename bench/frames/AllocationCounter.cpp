/*
 * Replaces the C allocation functions so that requests are tallied per thread before glibc serves
 * them. The tally moves only while an AllocationCount is open on that thread, and it is never
 * reset: each count keeps a snapshot from its construction and reports the difference.
 */
#include "AllocationCounter.h"

#include <cerrno>
#include <cstddef>

// glibc's allocator under its own names: what the replacements forward to.
extern "C" {
void* __libc_malloc(std::size_t size);
void __libc_free(void* pointer);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* pointer, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void* __libc_valloc(std::size_t size);
void* __libc_pvalloc(std::size_t size);
}

namespace {

// Plain thread-local data of the executable needs no allocation to reach,
// so the counting itself never recurses into malloc.
constinit thread_local bool counting = false;
constinit thread_local bench::AllocationCounts counted{};

void countAllocation(std::size_t bytes)
{
    // Requests are tallied before they are forwarded, so one that glibc then fails still counts.
    if (!counting)
        return;
    ++counted.allocations;
    counted.bytes += bytes;
    countedAllocationHook(bytes);
}

void countFree(void* pointer)
{
    // Freeing null releases nothing, so it is not counted.
    if (counting && pointer)
        ++counted.frees;
}

}

extern "C" {

// A place for a debugger's breakpoint; the empty asm keeps the call.
__attribute__((noinline)) void countedAllocationHook(std::uint64_t)
{
    asm volatile("");
}

void* malloc(std::size_t size) noexcept
{
    countAllocation(size);
    return __libc_malloc(size);
}

void free(void* pointer) noexcept
{
    countFree(pointer);
    __libc_free(pointer);
}

void* calloc(std::size_t count, std::size_t size) noexcept
{
    countAllocation(count * size);
    return __libc_calloc(count, size);
}

void* realloc(void* pointer, std::size_t size) noexcept
{
    // A resize counts as one allocation of the whole new size, not of the growth, and adds no
    // free.
    countAllocation(size);
    return __libc_realloc(pointer, size);
}

void* reallocarray(void* pointer, std::size_t count, std::size_t size) noexcept
{
    std::size_t bytes = 0;
    // On overflow the old block stays valid and nothing is counted; otherwise realloc does the
    // counting, so it must not be repeated here.
    if (__builtin_mul_overflow(count, size, &bytes)) {
        errno = ENOMEM;
        return nullptr;
    }
    return realloc(pointer, bytes);
}

void* memalign(std::size_t alignment, std::size_t size) noexcept
{
    countAllocation(size);
    return __libc_memalign(alignment, size);
}

void* aligned_alloc(std::size_t alignment, std::size_t size) noexcept
{
    countAllocation(size);
    return __libc_memalign(alignment, size);
}

int posix_memalign(void** result, std::size_t alignment, std::size_t size) noexcept
{
    // With 8-byte pointers, 24 passes the first test but fails the second (24 & 23 is 16). Errors
    // are returned, and *result is written only on success.
    if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0)
        return EINVAL;
    countAllocation(size);
    void* pointer = __libc_memalign(alignment, size);
    if (!pointer)
        return ENOMEM;
    *result = pointer;
    return 0;
}

void* valloc(std::size_t size) noexcept
{
    countAllocation(size);
    return __libc_valloc(size);
}

void* pvalloc(std::size_t size) noexcept
{
    countAllocation(size);
    return __libc_pvalloc(size);
}

}

namespace bench {

// Counts can nest: if an outer one has seen 3 allocations when an inner one opens and 2 follow,
// the inner reports 2 and the outer 5.
AllocationCount::AllocationCount() : atStart_(counted), wasCounting_(counting)
{
    counting = true;
}

AllocationCount::~AllocationCount()
{
    // Restoring the earlier state, rather than false, keeps an enclosing count running; nested
    // counts must therefore close in reverse order, on the thread that opened them.
    counting = wasCounting_;
}

AllocationCounts AllocationCount::counts() const
{
    return {counted.allocations - atStart_.allocations, counted.frees - atStart_.frees, counted.bytes - atStart_.bytes};
}

}
