/*
 * Decodes rows into a ring of slabs in shared memory, announcing each filled slab with a reply and
 * reusing it once the program reports it freed. The first request sets up the ring or ends the
 * stream; after that the loop fills slabs while it can and reads a request only when it cannot.
 */
#include "Sandbox/decoder/StreamedRows.h"

#include "Sandbox/decoder/DecoderChannel.h"

#include <algorithm>
#include <sys/mman.h>
#include <sys/stat.h>
#include <cstdint>
#include <vector>

namespace sandbox {

namespace {

constexpr std::uint32_t mostSlabs = 16;

// The ring's memory, mapped while the stream lasts.
class RingMapping {
public:
    // Memory of another size is not mapped, since writing to pages past the end of a shorter file
    // raises SIGBUS. bytes() then stays null, as it does when mmap fails.
    RingMapping(int memory, std::size_t size) : size_(size)
    {
        struct stat status {};
        if (::fstat(memory, &status) != 0 || static_cast<std::uint64_t>(status.st_size) != size)
            return;
        void* mapped = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, memory, 0);
        if (mapped != MAP_FAILED)
            bytes_ = static_cast<std::uint8_t*>(mapped);
    }
    ~RingMapping()
    {
        if (bytes_)
            ::munmap(bytes_, size_);
    }
    RingMapping(const RingMapping&) = delete;
    RingMapping& operator=(const RingMapping&) = delete;
    std::uint8_t* bytes() const { return bytes_; }

private:
    std::uint8_t* bytes_ = nullptr;
    std::size_t size_;
};

}

bool serveRows(imageio::RowStream& rows)
{
    FileDescriptor memory;
    const Request ring = nextRequest(&memory);
    if (ring.kind == RequestKind::end) {
        sendReply(encodeEndedReply());
        return true;
    }
    const std::size_t bytesPerRow = rows.width() * 4;
    if (ring.kind != RequestKind::ring || ring.slabCount == 0 || ring.slabCount > mostSlabs || ring.slabRows == 0 ||
        ring.slabRows > rows.height() || !memory.valid())
        return false;
    const std::size_t slabBytes = std::size_t{ring.slabRows} * bytesPerRow;
    const RingMapping mapping(memory.get(), slabBytes * ring.slabCount);
    if (!mapping.bytes())
        return false;
    std::vector<bool> free(ring.slabCount, true);
    std::uint32_t next = 0;
    std::size_t delivered = 0;
    for (;;) {
        // Ten rows in two slabs of 4: slabs 0 and 1 take 4 rows each, the loop waits until slab 0
        // is freed, then gives it the last 2.
        if (delivered < rows.height() && free[next]) {
            const std::size_t count = std::min<std::size_t>(ring.slabRows, rows.height() - delivered);
            rows.read(mapping.bytes() + next * slabBytes, bytesPerRow, count);
            delivered += count;
            free[next] = false;
            sendReply(encodeRowsReply({next, count, rows.rowsFromFile(), rows.warning()}));
            next = (next + 1) % ring.slabCount;
            continue;
        }
        // Reached when the next slab is still in use or the rows have run out; even then the
        // stream lasts until `end`.
        const Request request = nextRequest(nullptr);
        if (request.kind == RequestKind::end) {
            sendReply(encodeEndedReply());
            return true;
        }
        if (request.kind != RequestKind::freed || request.slab >= ring.slabCount)
            return false;
        free[request.slab] = true;
    }
}

}
