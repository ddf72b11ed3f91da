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
// (bench/README.md, "Saving a photo"), over PNG's "average" row filter, which
// every row takes: run-length matching over it encodes a 12-megapixel photo
// about six times faster than libpng's defaults, in a file between 0.97 and
// 1.10 times their size. Level 1 with Z_FILTERED is slower and larger on
// smooth photos. The rows are encoded in bands, on all cores.
struct Settings {
    int compressionLevel = 1;
    int compressionStrategy = 3;   // Z_RLE
};

// None when the image cannot be encoded (no image, or the memory is not there).
std::optional<std::vector<std::uint8_t>> encode(const CGImage* image, const Settings& settings = {});

}
