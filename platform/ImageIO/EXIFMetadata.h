#pragma once
// What a photo's EXIF block says about it: how it was turned, and the
// small JPEG thumbnail a camera may have put beside it.

#include "ImageIO/CGImageSource.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace imageio {

struct EXIFMetadata {
    Orientation orientation = 1;
    std::vector<std::uint8_t> thumbnail;   // JPEG bytes, empty when there is none
};

// `block` is an APP1 payload starting with "Exif\0\0". Anything unreadable
// leaves the defaults.
EXIFMetadata readEXIF(const std::uint8_t* block, std::size_t size, bool wantThumbnail);
// `tiff` is EXIF as a PNG's eXIf chunk holds it: the TIFF structure alone,
// without the "Exif\0\0" before it. The thumbnail is not read.
EXIFMetadata readTIFFEXIF(const std::uint8_t* tiff, std::size_t size);

}
