#pragma once
// Platform-only: the memory that taking a picked photo onto the cube's
// texture needs at its height, told before the photo is decoded, so that a
// photo that cannot fit is refused rather than killed for.
//
// The photo is drawn into a buffer of power-of-two sides (the next power of
// two above each side, at most the largest texture side), which the driver
// then copies; the decoding holds slabs of streamed rows, or the whole photo
// where it is decoded whole (twice while it is turned upright), and the file's
// bytes.

#include "ImageIO/CGImageSource.h"

#include <cstdint>
#include <optional>
#include <string>

namespace picker {

struct PickMemory {
    std::size_t textureWidth = 0;
    std::size_t textureHeight = 0;
    std::uint64_t decoding = 0;
    std::uint64_t buffer = 0;   // the texture's buffer, and again the driver's copy of it

    std::uint64_t total() const { return decoding + 2 * buffer; }
};

// The largest texture side of the drivers we draw with.
constexpr std::size_t largestTextureSide = 16384;

PickMemory pickMemory(const imageio::Properties& properties, std::uint64_t fileBytes);

// None when the photo fits in `available`; otherwise the line that refuses it
// (without the photo's name).
std::optional<std::string> refusalFor(const imageio::Properties& properties, const PickMemory& needed,
                                      std::uint64_t available);

}
