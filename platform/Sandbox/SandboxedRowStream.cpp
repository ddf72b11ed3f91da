/*
 * Streams a photo's rows from a decoder through a ring of shared slabs. streamRows checks the
 * header, has the decoder open the stream, then moves the session into a row stream whose start
 * hands over the ring. From then on read copies rows out, waiting for a slab when it has none and
 * giving each back once it is used up. Slabs are taken strictly in turn, and both sides count on
 * that order. After a failure the stream stays broken, and later reads only fill in missing rows.
 */
#include "Sandbox/SandboxedRowStream.h"

#include "Sandbox/DecoderSession.h"
#include "Sandbox/SharedMemory.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <sys/mman.h>

namespace sandbox {

namespace {

// About this much a slab: enough rows for the drawing's bands, little
// beside the destination.
constexpr std::size_t slabBytes = std::size_t{1} << 19;
// end() also relies on this as the most filled slabs that can still be unheard.
constexpr std::uint32_t slabCount = 3;

// A mapping of shared memory, unmapped when it goes.
class SharedMapping {
public:
    SharedMapping() = default;
    // A failed mapping leaves bytes_ null: start() tests for that, and the destructor then has
    // nothing to unmap.
    SharedMapping(int memory, std::size_t size) : size_(size)
    {
        // Read only on this side, as the decoder is the one that writes the rows.
        void* mapped = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, memory, 0);
        if (mapped != MAP_FAILED)
            bytes_ = static_cast<const std::uint8_t*>(mapped);
    }
    ~SharedMapping()
    {
        if (bytes_)
            ::munmap(const_cast<std::uint8_t*>(bytes_), size_);
    }
    SharedMapping(const SharedMapping&) = delete;
    SharedMapping& operator=(const SharedMapping&) = delete;
    const std::uint8_t* bytes() const { return bytes_; }

private:
    const std::uint8_t* bytes_ = nullptr;
    std::size_t size_ = 0;
};

// Owns the session, and with it the decoder, for as long as the stream lives. start() must succeed
// before the first read, since read() copies from the ring it maps.
class SandboxedRowStream final : public imageio::RowStream {
public:
    SandboxedRowStream(std::unique_ptr<DecoderSession> session, const ImageShape& shape, bool opaque,
                       std::uint64_t pixels)
        : session_(std::move(session)), width_(shape.width), height_(shape.height), opaque_(opaque), pixels_(pixels)
    {
    }

    // end() needs the session, so it runs before the members go. It also runs after a start() that
    // could not make or map the memory, as broken_ is still false then.
    ~SandboxedRowStream() override { end(); }

    // The ring handed to the decoder; false with the reason.
    bool start(std::string& failure)
    {
        // Whole rows only. At a width of 4000 a row is 16,000 bytes, so a slab holds 524,288 /
        // 16,000 = 32 rows and the ring takes 1,536,000 bytes. A row longer than slabBytes gives
        // 0, raised to 1, and a low image gets no more rows than it has. Width and height must be
        // at least 1.
        slabRows_ = static_cast<std::uint32_t>(std::clamp<std::size_t>(slabBytes / (width_ * 4), 1, height_));
        const std::size_t size = std::size_t{slabRows_} * width_ * 4 * slabCount;
        FileDescriptor memory = sealedMemory(size, failure);
        if (!memory.valid())
            return false;
        ring_ = std::make_unique<SharedMapping>(memory.get(), size);
        if (!ring_->bytes()) {
            failure = "the rows' memory cannot be mapped";
            return false;
        }
        Request request = session_->request(RequestKind::ring, 0);
        request.slabCount = slabCount;
        request.slabRows = slabRows_;
        // No reply is awaited here: the next message heard is the first slab's, in takeSlab(). The
        // descriptor closes on return, and the mapping keeps the memory.
        return session_->tell(request, memory.get(), failure);
    }

    std::size_t width() const override { return width_; }
    std::size_t height() const override { return height_; }

    void read(std::uint8_t* rows, std::size_t bytesPerRow, std::size_t count) override
    {
        while (count > 0) {
            // A slab is waited for only when the last one is used up, so a read may span several.
            // With 32-row slabs, a first read of 50 rows takes all of slab 0 and 18 rows of slab
            // 1, leaving 14 for the next read.
            if (broken_ || (available_ == 0 && !takeSlab())) {
                imageio::fillMissingRows(rows, bytesPerRow, width_, count, opaque_);
                return;
            }
            const std::size_t taken = std::min(count, available_);
            // With 32-row slabs 4000 wide, row 18 of slab 1 starts at (1 * 32 + 18) * 16,000 =
            // byte 800,000 of the ring.
            const std::uint8_t* from = ring_->bytes() + (std::size_t{slab_} * slabRows_ + offset_) * width_ * 4;
            for (std::size_t y = 0; y < taken; ++y)
                std::memcpy(rows + y * bytesPerRow, from + y * width_ * 4, width_ * 4);
            rows += taken * bytesPerRow;
            count -= taken;
            available_ -= taken;
            offset_ += taken;
            // Freed only after the copy, because the decoder may write over the slab as soon as it
            // hears of it.
            if (available_ == 0)
                freeSlab();
        }
    }

private:
    // The next slab's rows, once the decoder filled it.
    bool takeSlab()
    {
        if (delivered_ >= height_)
            return fail("rows asked for past the image's");
        std::vector<std::uint8_t> reply;
        std::string failure;
        if (!session_->hear(pixels_, reply, failure))
            return fail(failure);
        // What this side's own counts say must come next: the slab in turn, full except perhaps
        // for the last. An image 100 rows high in slabs of 32 comes as 32, 32, 32 and 4.
        RowsReady expected;
        expected.slab = next_;
        expected.rows = std::min<std::uint64_t>(slabRows_, height_ - delivered_);
        expected.rowsFromFile = rowsFromFile_;
        RowsReady ready;
        if (!parseRowsReply(reply.data(), reply.size(), expected, delivered_, ready, failure)) {
            session_->fault(failure);
            return fail(failure);
        }
        // The stream moves on only once the reply has passed, so a refused one leaves the counts
        // as they were.
        slab_ = next_;
        next_ = (next_ + 1) % slabCount;
        offset_ = 0;
        available_ = static_cast<std::size_t>(ready.rows);
        delivered_ += ready.rows;
        rowsFromFile_ = static_cast<std::size_t>(ready.rowsFromFile);
        warning_ = ready.warning;
        return true;
    }

    void freeSlab()
    {
        Request request = session_->request(RequestKind::freed, 0);
        request.slab = slab_;
        std::string failure;
        if (!session_->tell(request, -1, failure))
            fail(failure);
    }

    // The rest of the rows are missing; the warning says why.
    bool fail(const std::string& reason)
    {
        // Stops read() from asking the decoder again, and end() from telling it anything.
        broken_ = true;
        warning_ = reason + imageio::missingPartNote(opaque_);
        return false;
    }

    // The decoder told to end the stream, and heard out: the slabs it
    // filled ahead, then its end.
    void end()
    {
        std::string failure;
        if (broken_ || !session_->tell(session_->request(RequestKind::end, 0), -1, failure))
            return;
        std::vector<std::uint8_t> reply;
        // Four messages at most: up to three slabs filled ahead, whose rows are dropped, and then
        // the end. A decoder that sends four without ending is faulted.
        for (std::uint32_t i = 0; i <= slabCount; ++i) {
            if (!session_->hear(pixels_, reply, failure))
                return;
            if (parseEndedReply(reply.data(), reply.size(), failure))
                return;
        }
        session_->fault("the decoder did not end the stream");
    }

    // Declared before the ring, so it is destroyed after it: the mapping goes first.
    std::unique_ptr<DecoderSession> session_;
    std::unique_ptr<SharedMapping> ring_;
    std::size_t width_;
    std::size_t height_;
    bool opaque_;
    // The header's count, which sets how long each wait for the decoder may take.
    std::uint64_t pixels_;
    std::uint32_t slabRows_ = 0;
    std::uint32_t next_ = 0;   // the slab the decoder fills next
    std::uint32_t slab_ = 0;   // the slab being read
    std::size_t offset_ = 0;   // rows read of it
    // Rows of slab_ not read yet; at 0, slab_ and offset_ mean nothing until takeSlab() sets them.
    std::size_t available_ = 0;
    // Rows the decoder has announced, including those not read yet.
    std::uint64_t delivered_ = 0;
    bool broken_ = false;
};

}

std::unique_ptr<imageio::RowStream> streamRows(DecoderPool& pool, const PhotoToDecode& photo, std::uint64_t maxPixels,
                                               std::size_t destinationWidth, std::size_t destinationHeight,
                                               std::string& failure)
{
    auto session = std::make_unique<DecoderSession>(pool, photo);
    imageio::Properties header;
    if (!session->begin(failure) || !session->readHeader(maxPixels, header, failure))
        return nullptr;
    Request request = session->request(RequestKind::stream, maxPixels);
    request.destinationWidth = destinationWidth;
    request.destinationHeight = destinationHeight;
    // The whole photo's pixels, not the destination's, set the time allowed.
    const std::uint64_t pixels = std::uint64_t{header.width} * header.height;
    std::vector<std::uint8_t> reply;
    if (!session->ask(request, session->photoDescriptor(), pixels, reply, failure))
        return nullptr;
    ImageShape shape;
    bool opened = false;
    if (!parseStreamReply(reply.data(), reply.size(), request, header, shape, opened, failure)) {
        session->fault(failure);
        return nullptr;
    }
    if (!opened)
        return nullptr;
    // The session moves into the stream, so the decoder stays taken until the stream is destroyed.
    auto stream = std::make_unique<SandboxedRowStream>(std::move(session), shape, !header.hasAlpha, pixels);
    if (!stream->start(failure))
        return nullptr;
    return stream;
}

}
