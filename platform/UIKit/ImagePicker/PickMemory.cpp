#include "UIKit/ImagePicker/PickMemory.h"

#include "Foundation/AvailableMemory.h"

#include <algorithm>

namespace picker {

namespace {

std::size_t textureSide(std::size_t side)
{
    std::size_t power = 2;
    while (power <= side && power < largestTextureSide)
        power *= 2;
    return power;
}

// Slabs of rows in flight while a photo is streamed, each at least this large, and libjpeg's rows.
constexpr std::uint64_t slabsInFlight = 3;
constexpr std::uint64_t slabBytes = std::uint64_t{2} << 20;
constexpr std::uint64_t rowsASlab = 64;

}

PickMemory pickMemory(const imageio::Properties& properties, std::uint64_t fileBytes)
{
    PickMemory needed;
    needed.textureWidth = textureSide(properties.width);
    needed.textureHeight = textureSide(properties.height);
    needed.buffer = std::uint64_t{needed.textureWidth} * needed.textureHeight * 4;
    const std::uint64_t rowBytes = std::uint64_t{properties.width} * 4;
    if (properties.rowsInOrder) {
        needed.decoding = slabsInFlight * std::max(slabBytes, rowsASlab * rowBytes) + rowsASlab * rowBytes;
    } else {
        const std::uint64_t whole = rowBytes * properties.height;
        needed.decoding = properties.orientation > 1 ? 2 * whole : whole;
    }
    needed.decoding += fileBytes;
    return needed;
}

std::optional<std::string> refusalFor(const imageio::Properties& properties, const PickMemory& needed,
                                      std::uint64_t available)
{
    if (needed.total() <= available)
        return std::nullopt;
    return "not opened: its " + std::to_string(properties.width) + " x " + std::to_string(properties.height) +
           " pixels on a " + std::to_string(needed.textureWidth) + " x " + std::to_string(needed.textureHeight) +
           " texture need " + memory::describeBytes(needed.total()) + " (" + memory::describeBytes(needed.buffer) +
           " for the texture, as much again for the driver's copy, " + memory::describeBytes(needed.decoding) +
           " to decode), and " + memory::describeBytes(available) + " are available";
}

}
