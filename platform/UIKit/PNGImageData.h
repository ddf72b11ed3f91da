#pragma once
// A PNG's image data, the zlib stream of its filtered rows, made on all
// cores (an image of one band, on the calling thread): the rows go in bands of about a mebibyte of PNG's bytes each,
// however many cores there are, so that the same image always gives the same
// stream. Each band is filtered and deflated on its own, on the shared
// workers, and ends on a byte boundary (a sync flush), the last one with the
// stream's end: one after the other they are one deflate stream, whose
// checksum is put together from theirs. A band starts with nothing to refer
// back to, which costs less than libpng's many small data chunks do: the
// file is within a thousandth of libpng's with the same settings.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace png {

// Row y in PNG's sample order: in `buffer` (of the row's size), or in memory
// of the image's own.
using RowReader = std::function<const std::uint8_t*(std::size_t y, std::uint8_t* buffer)>;
// The rows of a band, [first - 1, end) (the row above it too, but for the
// first band): asked for band by band, in order, on the calling thread, and
// read on a worker, where the reader may be used at the same time as other
// bands' readers. A stream of rows reads them here; rows in memory need
// nothing read.
using BandRows = std::function<RowReader(std::size_t first, std::size_t end)>;

struct RowShape {
    std::size_t height = 0;
    std::size_t rowBytes = 0;     // in the file, without the filter's byte
    std::size_t pixelBytes = 1;   // what a filter looks back, at least a byte
};

// A piece of the stream; the pieces in order are the whole stream, from
// zlib's header to its checksum. Memory past `size` is never touched.
struct DataPiece {
    std::unique_ptr<std::uint8_t[]> bytes;
    std::size_t size = 0;
};

// None when zlib fails or the memory is not there. At most a few bands a
// worker are read ahead of those deflated, so that rows read from a stream
// are never all in memory.
std::optional<std::vector<DataPiece>> imageData(const RowShape& shape, const BandRows& bandRows, int compressionLevel,
                                                int compressionStrategy);

}
