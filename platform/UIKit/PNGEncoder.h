#pragma once
// Encodes a bitmap image as PNG, fast: an interactive program encodes a
// photo while the user waits, so the settings favour speed over the last
// few percent of size. The same image always gives the same bytes: the file
// holds the header, the palette (for indexed images), the pixels and the
// end, and nothing that varies from run to run.
//
// Every layout a CGImage accepts is written at 8 bits a sample: colour with
// alpha as RGBA with straight (un-premultiplied) colour, colour without
// alpha, and colour whose alpha is opaque throughout, as RGB; grey as grey,
// grey with alpha as grey-alpha (grey when opaque); indexed as a palette
// image.

#include "CoreGraphics/CGImage.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace png {

// zlib's level and strategy, chosen by measurement on decoded photos
// (bench/README.md, "Saving a photo"), over the row filters chosen row by row
// as libpng chooses them: at level 4 one core encodes a 12-megapixel photo
// about 2.7 times faster than libpng's defaults (level 6), in a file between
// 0.99 and 1.13 times their size; and the rows are encoded in bands, on all
// cores. Run-length matching over the "average" filter alone is twice as fast
// again, but leaves a decoded JPEG 1.3 times the size.
struct Settings {
    int compressionLevel = 4;
    int compressionStrategy = 0;   // Z_DEFAULT_STRATEGY
};

// None when the image cannot be encoded (no image, or the memory is not there).
std::optional<std::vector<std::uint8_t>> encode(const CGImage* image, const Settings& settings = {});

}
