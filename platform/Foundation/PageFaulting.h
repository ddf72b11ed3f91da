#pragma once
// The pages of fresh memory faulted in ahead of a thread that fills it, on
// the shared pool. A single thread writing tens of megabytes of new memory
// spends as long taking its page faults, one page at a time, as doing its
// own work; the pool takes them in large pieces at once, while the writer
// goes on. The memory's content is left as it is, so the writer may write it
// meanwhile; where the kernel cannot fault pages in ahead, the writer takes
// its own faults as before.
//
// Going, the faulting waits for its pieces, so the memory must outlive it.

#include "Foundation/WorkGroup.h"

#include <cstddef>

class PageFaulting {
public:
    PageFaulting(void* data, std::size_t size);
    PageFaulting(const PageFaulting&) = delete;
    PageFaulting& operator=(const PageFaulting&) = delete;

private:
    WorkGroup pieces_;
};
