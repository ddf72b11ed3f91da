/*
 * Works out a texture size from a photo's pixel size, then the bytes held at each stage of opening
 * and drawing it, and weighs their peak against what is available. The figures pickMemory fills in
 * are the ones refusalFor compares and reports, so both need the same properties. Decoding ahead
 * takes its target from the same side calculation, which keeps the estimate and the decoding in
 * step.
 */
#include "UIKit/ImagePicker/PickMemory.h"

#include "Foundation/AvailableMemory.h"

#include <algorithm>

namespace picker {

namespace {

// The rows libjpeg keeps while it decodes, and the slabs of rows in flight
// while a photo larger than its texture streams as it is drawn.
constexpr std::uint64_t decoderRows = 64;
constexpr std::uint64_t slabsInFlight = 3;
constexpr std::uint64_t slabBytes = std::uint64_t{2} << 20;

}

// Doubling stops above the side, not at it: 1023 gives 1024, 1024 gives 2048 and 0 gives 2. The
// cap ends it earlier, so 20000 gives 16384.
std::size_t textureSide(std::size_t side)
{
    std::size_t power = 2;
    while (power <= side && power < largestTextureSide)
        power *= 2;
    return power;
}

void decodeAheadForTexture(CGImageRef photo)
{
    if (photo)
        photo->decodeAhead(textureSide(CGImageGetWidth(photo)), textureSide(CGImageGetHeight(photo)));
}

PickMemory pickMemory(const imageio::Properties& properties, std::uint64_t fileBytes)
{
    PickMemory needed;
    needed.textureWidth = textureSide(properties.width);
    needed.textureHeight = textureSide(properties.height);
    // Four bytes a pixel, multiplied in 64 bits even where size_t is narrower: 3000 x 2000 pixels
    // get 4096 x 2048, or 33554432 bytes.
    needed.buffer = std::uint64_t{needed.textureWidth} * needed.textureHeight * 4;
    const std::uint64_t rowBytes = std::uint64_t{properties.width} * 4;
    const std::uint64_t whole = rowBytes * properties.height;
    if (properties.rowsInOrder) {
        // Decoded ahead where its rows are no larger than the texture's buffer, streamed otherwise.
        const std::uint64_t rows =
            whole <= needed.buffer ? whole : slabsInFlight * std::max(slabBytes, decoderRows * rowBytes);
        needed.opening = rows + decoderRows * rowBytes + fileBytes;
        needed.drawing = needed.opening;
    } else {
        needed.opening = (properties.orientation > 1 ? 2 * whole : whole) + fileBytes;
        // The whole image is counted here and drawing stays 0, since total() adds the two and
        // would count it twice.
        needed.kept = whole;
    }
    return needed;
}

std::optional<std::string> refusalFor(const imageio::Properties& properties, const PickMemory& needed,
                                      std::uint64_t available)
{
    if (needed.total() <= available)
        return std::nullopt;
    return "not opened: its " + std::to_string(properties.width) + " x " + std::to_string(properties.height) +
           " pixels on a " + std::to_string(needed.textureWidth) + " x " + std::to_string(needed.textureHeight) +
           " texture need " + memory::describeBytes(needed.total()) + " at the most (" +
           memory::describeBytes(needed.buffer) + " for the texture, then as much again for the driver's copy, " +
           memory::describeBytes(std::max(needed.opening, needed.drawing + needed.kept)) + " to decode it), and " +
           memory::describeBytes(available) + " are available";
}

}
