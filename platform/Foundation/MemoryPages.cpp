#include "Foundation/MemoryPages.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Memory this large is a mapping of its own, never the allocator's heap.
constexpr std::size_t leastForHugePages = std::size_t{64} << 20;
constexpr std::uintptr_t hugePage = std::uintptr_t{2} << 20;

// The pages of `page` bytes wholly inside [data, data + size).
void adviseWholePages(void* data, std::size_t size, std::uintptr_t page, int advice)
{
    const auto at = reinterpret_cast<std::uintptr_t>(data);
    if (page == 0 || at > UINTPTR_MAX - size)
        return;
    const std::uintptr_t first = (at + page - 1) / page * page;
    const std::uintptr_t end = (at + size) / page * page;
    if (first < end)
        ::madvise(reinterpret_cast<void*>(first), end - first, advice);
}

}

void preferHugePages(void* data, std::size_t size)
{
#ifdef MADV_HUGEPAGE
    if (size >= leastForHugePages)
        adviseWholePages(data, size, hugePage, MADV_HUGEPAGE);
#else
    (void)data;
    (void)size;
#endif
}

void releasePages(void* data, std::size_t size)
{
    adviseWholePages(data, size, static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE)), MADV_DONTNEED);
}

namespace {

struct Mapping {
    std::uintptr_t start, end;
};

// The mappings that cover [start, end), in order, each private anonymous
// memory of its own; none unless every byte of the range is in one.
std::vector<Mapping> privateAnonymousMappings(std::uintptr_t start, std::uintptr_t end)
{
    std::vector<Mapping> covering;
    FILE* maps = std::fopen("/proc/self/maps", "re");
    if (!maps)
        return covering;
    char line[512];
    std::uintptr_t reached = start;
    while (reached < end && std::fgets(line, sizeof line, maps)) {
        unsigned long from = 0, to = 0, offset = 0, inode = 0;
        char permissions[5] = {};
        char device[16] = {};
        int consumed = 0;
        if (std::sscanf(line, "%lx-%lx %4s %lx %15s %lu%n", &from, &to, permissions, &offset, device, &inode,
                        &consumed) < 6 ||
            to <= reached)
            continue;
        // A path after the inode names a file, the heap, the stack, ...
        const char* rest = line + consumed;
        rest += std::strspn(rest, " \t");
        const bool anonymous = inode == 0 && (*rest == '\n' || *rest == '\0');
        if (from > reached || !anonymous || std::strcmp(permissions, "rw-p") != 0) {
            covering.clear();
            break;
        }
        covering.push_back({std::max<std::uintptr_t>(from, start), std::min<std::uintptr_t>(to, end)});
        reached = to;
    }
    std::fclose(maps);
    if (reached < end)
        covering.clear();
    return covering;
}

}

bool movePages(void* from, void* to, std::size_t size)
{
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto source = reinterpret_cast<std::uintptr_t>(from);
    const auto destination = reinterpret_cast<std::uintptr_t>(to);
    if (page == 0 || source % page != destination % page || source > UINTPTR_MAX - size ||
        destination > UINTPTR_MAX - size)
        return false;
    const std::uintptr_t first = (source + page - 1) / page * page;
    const std::uintptr_t end = (source + size) / page * page;
    if (first >= end)
        return false;
    const std::uintptr_t shift = destination - source;   // modulo 2^64: the same offset for every byte
    const std::vector<Mapping> sources = privateAnonymousMappings(first, end);
    if (sources.empty() || privateAnonymousMappings(first + shift, end + shift).empty())
        return false;
    // A move takes one mapping at a time (a range advised otherwise is one of its own).
    // The source's range stays mapped, fresh pages in place of those moved:
    // its mapping may be a part of one the allocator shares out (a thread's
    // arena), where a hole would fault the next allocation made there. A
    // kernel without MREMAP_DONTUNMAP (before Linux 5.7) refuses the move,
    // and the bytes are copied.
    for (const Mapping& piece : sources) {
        void* moved = ::mremap(reinterpret_cast<void*>(piece.start), piece.end - piece.start, piece.end - piece.start,
                               MREMAP_MAYMOVE | MREMAP_FIXED | MREMAP_DONTUNMAP,
                               reinterpret_cast<void*>(piece.start + shift));
        if (moved == MAP_FAILED) {
            // The pages moved so far are in place; the rest are copied.
            std::memcpy(reinterpret_cast<void*>(piece.start + shift), reinterpret_cast<void*>(piece.start),
                        end - piece.start);
            break;
        }
    }
    std::memcpy(to, from, first - source);
    std::memcpy(reinterpret_cast<void*>(end + shift), reinterpret_cast<void*>(end), source + size - end);
    return true;
}
