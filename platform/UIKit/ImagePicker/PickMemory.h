#pragma once
// Platform-only: the texture a picked photo goes onto, drawn ahead off the
// main thread, and the memory that takes at its height, told before the
// photo is decoded, so that a photo that cannot fit is refused rather than
// killed for.
//
// The photo is drawn into a buffer of power-of-two sides (the next power of
// two above each side, at most the largest texture side), which the driver
// then copies. A worker draws the photo ahead into a buffer of those sides:
// a photo whose rows stream is decoded slab by slab as it is drawn; one
// decoded whole (twice over while it is turned upright) keeps its pixels to
// the end. The main thread then only copies the drawn pixels into the
// texture's buffer, giving them back as it goes, before the driver's copy
// is made. The file's bytes are held while it is decoded.

#include "CoreGraphics/CGImage.h"
#include "ImageIO/CGImageSource.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

namespace picker {

struct PickMemory {
    std::size_t textureWidth = 0;
    std::size_t textureHeight = 0;
    std::uint64_t buffer = 0;    // the texture's buffer; as much again drawn ahead, and for the driver's copy
    std::uint64_t opening = 0;   // on the worker, while the photo is decoded and drawn ahead
    std::uint64_t kept = 0;      // to the end, beside the buffer and the driver's copy

    std::uint64_t total() const { return std::max(opening, kept + 2 * buffer); }
};

// The largest texture side where no OpenGL context says its own.
constexpr std::size_t usualLargestTextureSide = 16384;

// Main thread: the largest texture side of the OpenGL context current there
// (the one the cube is drawn with), or the usual one where none is.
std::size_t largestTextureSide();

// The side of the texture a photo's side is drawn onto.
std::size_t textureSide(std::size_t side, std::size_t largest);

// Draws the photo now, on the calling thread and the platform's workers, for
// the texture it goes onto, so that the drawing on the main thread only
// copies it (see CGImage::drawAhead).
void drawAheadForTexture(CGImageRef photo, std::size_t largest);

PickMemory pickMemory(const imageio::Properties& properties, std::uint64_t fileBytes,
                      std::size_t largest = usualLargestTextureSide);

// None when the photo fits in `available`; otherwise the line that refuses it
// (without the photo's name).
std::optional<std::string> refusalFor(const imageio::Properties& properties, const PickMemory& needed,
                                      std::uint64_t available);

}
