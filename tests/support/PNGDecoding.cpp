/*
 * Decodes a PNG in memory with libpng's simplified API and then walks the same bytes by hand to
 * list the chunk types. A failure in either libpng step gives nullopt.
 */
#include "PNGDecoding.h"

#include <png.h>

namespace {

std::vector<std::string> chunkTypes(const std::uint8_t* bytes, std::size_t length)
{
    std::vector<std::string> types;
    constexpr std::size_t signature = 8;
    for (std::size_t at = signature; at + 8 <= length;) {
        const std::size_t size = (std::size_t(bytes[at]) << 24) | (std::size_t(bytes[at + 1]) << 16) |
                                 (std::size_t(bytes[at + 2]) << 8) | bytes[at + 3];
        types.emplace_back(reinterpret_cast<const char*>(bytes + at + 4), 4);
        // A chunk is a length, a type, its data and a CRC, and the length counts the data alone. A
        // 13-byte IHDR at 8 therefore puts the next chunk at 8 + 12 + 13 = 33.
        at += 12 + size;
    }
    return types;
}

}

std::optional<DecodedPNG> decodePNG(const std::uint8_t* bytes, std::size_t length)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes, length))
        return std::nullopt;
    DecodedPNG decoded;
    decoded.width = static_cast<int>(image.width);
    decoded.height = static_cast<int>(image.height);
    decoded.colorType = length > 25 ? bytes[25] : -1;   // in IHDR, after width, height and bit depth
    image.format = PNG_FORMAT_RGBA;
    decoded.pixels.resize(std::size_t(image.width) * image.height);
    if (!png_image_finish_read(&image, nullptr, decoded.pixels.data(), 0, nullptr)) {
        png_image_free(&image);
        return std::nullopt;
    }
    decoded.chunks = chunkTypes(bytes, length);
    return decoded;
}
