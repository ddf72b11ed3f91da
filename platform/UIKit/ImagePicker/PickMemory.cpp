/*
 * Works out the texture size for a photo and the most memory that opening it takes, from its
 * properties alone. pickMemory() fills in the sizes and refusalFor() compares their total with
 * what is available. drawAheadForTexture() uses the same textureSide(), so it must be given the
 * same largest side as pickMemory() for the estimate to match the drawing.
 */
#include "UIKit/ImagePicker/PickMemory.h"

#include "Foundation/AvailableMemory.h"
#include "OpenGLES/EAGL.h"

#include <GLES/gl.h>

#include <algorithm>
#include <cstdint>

namespace picker {

namespace {

// The rows libjpeg keeps while it decodes, and the slabs of rows in flight
// while a photo streams as it is drawn.
constexpr std::uint64_t decoderRows = 64;
constexpr std::uint64_t slabsInFlight = 3;
constexpr std::uint64_t slabBytes = std::uint64_t{2} << 20;

}

std::size_t largestTextureSide()
{
    GLint largest = 0;
    // Without a current context there is nothing to ask, so `largest` stays 0 and the usual side
    // is returned.
    if (EAGLContext::currentContext())
        glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
    return largest >= 2 ? static_cast<std::size_t>(largest) : usualLargestTextureSide;
}

std::size_t textureSide(std::size_t side, std::size_t largest)
{
    // Doubles until the power exceeds the side, so 1024 becomes 2048 rather than staying as it is.
    // A side of 3264 gives 4096, or 2048 when that is the largest; the result is never below 2.
    std::size_t power = 2;
    while (power <= side && power < largest)
        power *= 2;
    return std::min(power, std::max<std::size_t>(largest, 2));
}

void drawAheadForTexture(CGImageRef photo, std::size_t largest)
{
    if (photo)
        photo->drawAhead(textureSide(CGImageGetWidth(photo), largest), textureSide(CGImageGetHeight(photo), largest),
                         kCGImageAlphaPremultipliedLast);
}

PickMemory pickMemory(const imageio::Properties& properties, std::uint64_t fileBytes, std::size_t largest)
{
    PickMemory needed;
    needed.textureWidth = textureSide(properties.width, largest);
    needed.textureHeight = textureSide(properties.height, largest);
    // Widened to 64 bits before multiplying, so large sides do not overflow a 32-bit size_t.
    needed.buffer = std::uint64_t{needed.textureWidth} * needed.textureHeight * 4;
    const std::uint64_t rowBytes = std::uint64_t{properties.width} * 4;
    const std::uint64_t whole = rowBytes * properties.height;
    if (properties.rowsInOrder) {
        // For a photo 3264 wide, 64 rows take 835,584 bytes, less than a 2 MiB slab, so three
        // slabs count as 6 MiB.
        const std::uint64_t slabs = slabsInFlight * std::max(slabBytes, decoderRows * rowBytes);
        needed.opening = needed.buffer + slabs + decoderRows * rowBytes + fileBytes;
    } else {
        // The larger of two moments: decoding, with the file's bytes and a second copy if the
        // photo is turned, and drawing, with the decoded pixels beside the buffer. At 3264 x 2448
        // the pixels are 31,961,088 bytes, doubled while turning.
        needed.opening = std::max((properties.orientation > 1 ? 2 * whole : whole) + fileBytes, whole + needed.buffer);
        needed.kept = whole;
    }
    return needed;
}

std::optional<std::string> refusalFor(const imageio::Properties& properties, const PickMemory& needed,
                                      std::uint64_t available)
{
    // An exact fit is accepted.
    if (needed.total() <= available)
        return std::nullopt;
    return "not opened: its " + std::to_string(properties.width) + " x " + std::to_string(properties.height) +
           " pixels on a " + std::to_string(needed.textureWidth) + " x " + std::to_string(needed.textureHeight) +
           " texture need " + memory::describeBytes(needed.total()) + " at the most (" +
           memory::describeBytes(needed.buffer) + " for the texture, then as much again for the driver's copy, " +
           memory::describeBytes(std::max(needed.opening, needed.kept)) + " to decode it), and " +
           memory::describeBytes(available) + " are available";
}

}
