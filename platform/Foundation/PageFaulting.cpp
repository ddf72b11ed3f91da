#include "Foundation/PageFaulting.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>

namespace {

// Large enough that a piece's system call outweighs its bookkeeping, small
// enough that the writer, starting at the front, soon finds its pages there.
constexpr std::uintptr_t pieceBytes = std::uintptr_t{1} << 20;

}

PageFaulting::PageFaulting(void* data, std::size_t size)
{
#ifdef MADV_POPULATE_WRITE
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto at = reinterpret_cast<std::uintptr_t>(data);
    if (page == 0 || size < 2 * pieceBytes || at > UINTPTR_MAX - size)
        return;
    // Only whole pages within the memory: a page it shares at either end
    // belongs to someone else as well.
    const std::uintptr_t first = (at + page - 1) / page * page;
    const std::uintptr_t end = (at + size) / page * page;
    for (std::uintptr_t from = first; from < end; from += pieceBytes) {
        const std::uintptr_t to = std::min(end, from + pieceBytes);
        pieces_.run([from, to] { ::madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE); });
    }
#else
    (void)data;
    (void)size;
#endif
}
