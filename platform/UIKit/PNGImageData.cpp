#include "UIKit/PNGImageData.h"

#include "Foundation/WorkGroup.h"
#include "ImageIO/PNGChunks.h"
#include "UIKit/PNGRowFilter.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <new>

namespace png {
namespace {

constexpr std::size_t bandBytes = std::size_t{1} << 20;
constexpr std::size_t zlibHeaderBytes = 2, zlibChecksumBytes = 4;

// Deflated bytes, in memory that is not cleared first: a band's room is
// zlib's bound on its output, of which only what zlib writes is ever touched.
class DeflatedBytes {
public:
    explicit DeflatedBytes(std::size_t capacity)
        : bytes_(std::make_unique_for_overwrite<std::uint8_t[]>(capacity)), capacity_(capacity)
    {
    }
    std::uint8_t* end() { return bytes_.get() + size_; }
    std::size_t room() const { return capacity_ - size_; }
    void wrote(std::size_t bytes) { size_ += bytes; }
    // Twice the room, should zlib's bound ever fall short.
    void grow()
    {
        auto larger = std::make_unique_for_overwrite<std::uint8_t[]>(capacity_ * 2 + 4096);
        std::memcpy(larger.get(), bytes_.get(), size_);
        bytes_ = std::move(larger);
        capacity_ = capacity_ * 2 + 4096;
    }
    DataPiece piece() && { return {std::move(bytes_), size_}; }

private:
    std::unique_ptr<std::uint8_t[]> bytes_;
    std::size_t size_ = 0, capacity_ = 0;
};

struct Band {
    std::size_t firstRow = 0, endRow = 0;
    bool first = false, last = false;
    std::optional<DeflatedBytes> deflated;
    uLong checksum = 0;   // adler32 of its filtered bytes
    std::size_t filteredBytes = 0;
    bool encoded = false;
};

// Deflates what the stream holds in onto `out`.
bool deflateOnto(z_stream& stream, DeflatedBytes& out, int flush)
{
    for (;;) {
        if (out.room() == 0)
            out.grow();
        const std::size_t room = std::min<std::size_t>(out.room(), UINT_MAX);
        stream.next_out = out.end();
        stream.avail_out = static_cast<uInt>(room);
        const int result = deflate(&stream, flush);
        out.wrote(room - stream.avail_out);
        if (result == Z_STREAM_ERROR)
            return false;
        // Room left over means zlib took all it was given, flushed as asked.
        if (flush == Z_FINISH ? result == Z_STREAM_END : stream.avail_out != 0)
            return true;
    }
}

// zlib's two header bytes for the stream: a 32 KiB window and the level in
// the form zlib itself gives it.
std::array<std::uint8_t, zlibHeaderBytes> zlibHeader(int level, int strategy)
{
    const unsigned levelFlags = strategy >= Z_HUFFMAN_ONLY || level < 2           ? 0
                                : level < 6                                     ? 1
                                : level == 6 || level == Z_DEFAULT_COMPRESSION ? 2
                                                                                : 3;
    const unsigned method = 0x78;
    unsigned flags = levelFlags << 6;
    flags += 31 - (method * 256 + flags) % 31;
    return {static_cast<std::uint8_t>(method), static_cast<std::uint8_t>(flags)};
}

void encodeBand(const RowShape& shape, const RowReader& readRow, int level, int strategy, Band& band)
{
    z_stream stream{};
    if (deflateInit2(&stream, level, Z_DEFLATED, -15, 8, strategy) != Z_OK)
        return;
    try {
        std::vector<std::uint8_t> above(shape.rowBytes), current(shape.rowBytes);
        RowFilter filter(shape.rowBytes, shape.pixelBytes);
        band.filteredBytes = (band.endRow - band.firstRow) * (shape.rowBytes + 1);
        const uLong bound = deflateBound(&stream, static_cast<uLong>(std::min<std::size_t>(band.filteredBytes, ULONG_MAX)));
        // Room for the flush's few bytes, and zlib's header and checksum.
        band.deflated.emplace(bound + 64 + zlibHeaderBytes + zlibChecksumBytes);
        if (band.first) {
            const auto header = zlibHeader(level, strategy);
            std::memcpy(band.deflated->end(), header.data(), header.size());
            band.deflated->wrote(header.size());
        }
        band.checksum = adler32(0, nullptr, 0);
        const std::uint8_t* previous = band.firstRow > 0 ? readRow(band.firstRow - 1, above.data()) : nullptr;
        bool written = true;
        for (std::size_t y = band.firstRow; y < band.endRow && written; ++y) {
            const std::uint8_t* row = readRow(y, current.data());
            const std::vector<std::uint8_t>& filtered = filter.filter(row, previous);
            band.checksum = adler32_z(band.checksum, filtered.data(), filtered.size());
            // In pieces zlib's counts can hold, for a row of over 4 GiB.
            for (std::size_t at = 0; at < filtered.size() && written; at += UINT_MAX) {
                stream.next_in = const_cast<std::uint8_t*>(filtered.data() + at);
                stream.avail_in = static_cast<uInt>(std::min<std::size_t>(filtered.size() - at, UINT_MAX));
                written = deflateOnto(stream, *band.deflated, Z_NO_FLUSH);
            }
            // The row just filtered is the row above the next.
            if (row == current.data()) {
                std::swap(above, current);
                previous = above.data();
            } else {
                previous = row;
            }
        }
        band.encoded = written && deflateOnto(stream, *band.deflated, band.last ? Z_FINISH : Z_SYNC_FLUSH);
    } catch (const std::bad_alloc&) {
        band.encoded = false;
    }
    deflateEnd(&stream);
}

}

std::optional<std::vector<DataPiece>> imageData(const RowShape& shape, const BandRows& bandRows, int compressionLevel,
                                                int compressionStrategy)
{
    if (shape.height == 0)
        return std::nullopt;
    const std::size_t rowsPerBand = std::max<std::size_t>(1, bandBytes / (shape.rowBytes + 1));
    std::vector<Band> bands((shape.height + rowsPerBand - 1) / rowsPerBand);
    for (std::size_t i = 0; i < bands.size(); ++i) {
        Band& band = bands[i];
        band.firstRow = i * rowsPerBand;
        band.endRow = std::min(shape.height, band.firstRow + rowsPerBand);
        band.first = i == 0;
        band.last = i + 1 == bands.size();
    }
    if (bands.size() == 1) {
        // A small image (a thumbnail, an icon) is made here: waking the
        // workers would cost more than it saves.
        encodeBand(shape, bandRows(0, shape.height), compressionLevel, compressionStrategy, bands[0]);
    } else {
        WorkGroup group;
        const std::size_t readAhead = 2 * WorkQueue::shared().threadCount() + 2;
        for (Band& band : bands) {
            group.waitUntilAtMost(readAhead - 1);
            RowReader rows = bandRows(band.firstRow, band.endRow);
            group.run([&, rows = std::move(rows)] { encodeBand(shape, rows, compressionLevel, compressionStrategy, band); });
        }
        group.wait();
    }
    uLong checksum = adler32(0, nullptr, 0);
    for (const Band& band : bands) {
        if (!band.encoded)
            return std::nullopt;
        checksum = adler32_combine(checksum, band.checksum, static_cast<z_off_t>(band.filteredBytes));
    }
    DeflatedBytes& end = *bands.back().deflated;
    if (end.room() < zlibChecksumBytes)
        end.grow();
    const std::array<std::uint8_t, zlibChecksumBytes> checksumBytes = bigEndian32(static_cast<std::uint32_t>(checksum));
    std::memcpy(end.end(), checksumBytes.data(), checksumBytes.size());
    end.wrote(zlibChecksumBytes);

    std::vector<DataPiece> pieces;
    pieces.reserve(bands.size());
    for (Band& band : bands)
        pieces.push_back(std::move(*band.deflated).piece());
    return pieces;
}

}
