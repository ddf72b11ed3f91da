#pragma once
// Platform-only: the memory that taking a picked photo onto the cube's
// texture needs at its height, told before the photo is decoded, so that a
// photo that cannot fit is refused rather than killed for.
//
// The photo is drawn into a buffer of power-of-two sides (the next power of
// two above each side, at most the largest texture side), which the driver
// then copies. A photo whose rows stream is decoded ahead, every row, and
// those rows go once it is drawn, before the driver's copy is made (a photo
// larger than its texture streams as it is drawn instead); one decoded
// whole (twice over while it is turned upright) is kept to the end.
// The file's bytes are held while it is decoded.

#include "ImageIO/CGImageSource.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

namespace picker {

struct PickMemory {
    std::size_t textureWidth = 0;
    std::size_t textureHeight = 0;
    std::uint64_t buffer = 0;    // the texture's buffer, and again the driver's copy of it
    std::uint64_t opening = 0;   // while the photo is opened, before the buffer is made
    std::uint64_t drawing = 0;   // beside the buffer while the photo is drawn into it
    std::uint64_t kept = 0;      // beside the buffer and the driver's copy as well

    std::uint64_t total() const { return std::max(opening, kept + buffer + std::max(drawing, buffer)); }
};

// The largest texture side of the drivers we draw with.
constexpr std::size_t largestTextureSide = 16384;

// The side of the texture a photo's side is drawn onto.
std::size_t textureSide(std::size_t side);

// Decodes the photo's rows now, on the calling thread, for the texture it is
// drawn onto, so that the drawing only stretches them.
void decodeAheadForTexture(CGImageRef photo);

PickMemory pickMemory(const imageio::Properties& properties, std::uint64_t fileBytes);

// None when the photo fits in `available`; otherwise the line that refuses it
// (without the photo's name).
std::optional<std::string> refusalFor(const imageio::Properties& properties, const PickMemory& needed,
                                      std::uint64_t available);

}
