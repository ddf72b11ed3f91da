#pragma once
// Counts the heap allocations that the calling thread makes while a count is
// open. The program's malloc and its kin are replaced (AllocationCounter.cpp)
// and forward to glibc's own allocator; operator new reaches them through
// libstdc++. Other threads (llvmpipe's rasterisers) are never counted.
//
// To find who allocates, run under gdb with a breakpoint on
// countedAllocationHook and look at the backtrace.

#include <cstdint>

namespace bench {

struct AllocationCounts {
    std::uint64_t allocations = 0;   // malloc, calloc, realloc, the aligned ones
    std::uint64_t frees = 0;
    std::uint64_t bytes = 0;
};

class AllocationCount {
public:
    AllocationCount();
    ~AllocationCount();
    AllocationCount(const AllocationCount&) = delete;
    AllocationCount& operator=(const AllocationCount&) = delete;

    // What this thread allocated since the count was opened.
    AllocationCounts counts() const;

private:
    AllocationCounts atStart_;
    bool wasCounting_;
};

}

extern "C" void countedAllocationHook(std::uint64_t bytes);
