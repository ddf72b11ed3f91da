// Bytes become a bitmap image of some layout and size; its PNG must decode,
// with libpng's own reader, to the image's pixels.
//
// Input: a layout selector, width, height, row padding, for indexed images
// the palette's last index and its entries, then the pixel bytes (repeated
// when short). The expected pixels are read here independently of the
// encoder: a 32-bit pixel as one word in its byte order, cut into components
// by the alpha info.

#include "UIKit/PNGEncoder.h"

#include <png.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// One way to store a pixel: colour model, size, and the alpha position and byte order packed
// together in info.
struct Layout {
    CGColorSpaceModel model;
    std::size_t bitsPerPixel;
    CGBitmapInfo info;
};

// Applied to the 32-bit RGB layouts only; expectedPixel reads the default order as big-endian.
constexpr CGBitmapInfo byteOrders[] = {kCGBitmapByteOrderDefault, kCGBitmapByteOrder32Little,
                                       kCGBitmapByteOrder32Big};

// Builds the table that the first input byte selects from. The loop relies on the alpha constants
// being consecutive: six kinds in three byte orders give 18 RGB layouts, and the four below make
// 22. Adding or reordering entries changes which layout an existing input selects.
std::vector<Layout> layouts()
{
    std::vector<Layout> all;
    for (CGBitmapInfo order : byteOrders)
        for (std::uint32_t alpha = kCGImageAlphaPremultipliedLast; alpha <= kCGImageAlphaNoneSkipFirst; ++alpha)
            all.push_back({kCGColorSpaceModelRGB, 32, alpha | order});
    all.push_back({kCGColorSpaceModelMonochrome, 8, kCGImageAlphaNone});
    all.push_back({kCGColorSpaceModelMonochrome, 16, kCGImageAlphaLast});
    all.push_back({kCGColorSpaceModelMonochrome, 16, kCGImageAlphaPremultipliedLast});
    all.push_back({kCGColorSpaceModelIndexed, 8, kCGImageAlphaNone});
    return all;
}

// Colour as the image stores it, still multiplied by alpha when premultiplied is set; matches
// undoes nothing but compares accordingly.
struct Pixel {
    std::uint8_t r, g, b, a;
    bool premultiplied;
};

// Reads one stored pixel at p. The caller must leave bitsPerPixel / 8 readable bytes there; table
// is used for indexed layouts alone.
Pixel expectedPixel(const Layout& layout, const std::uint8_t* p, const std::vector<std::uint8_t>& table)
{
    const auto alpha = static_cast<CGImageAlphaInfo>(layout.info & kCGBitmapAlphaInfoMask);
    const bool premultiplied = alpha == kCGImageAlphaPremultipliedFirst || alpha == kCGImageAlphaPremultipliedLast;
    switch (layout.model) {
    case kCGColorSpaceModelRGB: {
        const bool little = (layout.info & kCGBitmapByteOrderMask) == kCGBitmapByteOrder32Little;
        // The bytes 11 22 33 44 (hex) become 0x44332211 when little-endian and 0x11223344
        // otherwise.
        const std::uint32_t word = little ? std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 |
                                                std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24
                                          : std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 |
                                                std::uint32_t(p[2]) << 8 | std::uint32_t(p[3]);
        const bool first = alpha == kCGImageAlphaPremultipliedFirst || alpha == kCGImageAlphaFirst ||
                           alpha == kCGImageAlphaNoneSkipFirst;
        const bool skipped = alpha == kCGImageAlphaNoneSkipFirst || alpha == kCGImageAlphaNoneSkipLast;
        // Brings red, green and blue into the low 24 bits. For 0x11223344 with alpha last, colour
        // is 0x112233 and alpha 0x44; with alpha first, alpha is 0x11 and the narrowing casts
        // below drop it from the colour.
        const std::uint32_t colour = first ? word : word >> 8;
        // A skipped alpha byte holds arbitrary input, so the pixel must come out opaque whatever
        // it contains.
        const std::uint8_t a = skipped ? 255 : std::uint8_t(first ? word >> 24 : word);
        return {std::uint8_t(colour >> 16), std::uint8_t(colour >> 8), std::uint8_t(colour), a, premultiplied};
    }
    case kCGColorSpaceModelMonochrome:
        return {p[0], p[0], p[0], layout.bitsPerPixel == 16 ? p[1] : std::uint8_t(255), premultiplied};
    default: {
        // An index past the palette's end is expected as opaque black. With a last index of 1 the
        // table has 6 bytes: index 1 starts at 3 and fits, index 2 starts at 6 and does not.
        const std::size_t at = std::size_t(p[0]) * 3;
        if (at + 2 < table.size())
            return {table[at], table[at + 1], table[at + 2], 255, false};
        return {0, 0, 0, 255, false};
    }
    }
}

// A premultiplied component made straight must premultiply back to itself;
// one past its alpha saturates.
bool matchesPremultiplied(std::uint8_t stored, std::uint8_t decoded, std::uint8_t alpha)
{
    // With no alpha the straight colour cannot be recovered, so zero is required whatever was
    // stored.
    if (alpha == 0)
        return decoded == 0;
    if (stored > alpha)
        return decoded == 255;
    // Adding 127 rounds the division to the nearest value. For a stored 50 at alpha 100, both 127
    // and 128 multiply back to 50 and pass, while 126 gives 49 and 129 gives 51.
    return (decoded * alpha + 127) / 255 == stored;
}

bool matches(const Pixel& expected, const std::uint8_t* decoded)
{
    // Alpha must be exact in each layout; only premultiplied colour has room for rounding.
    if (decoded[3] != expected.a)
        return false;
    const std::uint8_t stored[3] = {expected.r, expected.g, expected.b};
    for (int c = 0; c < 3; ++c)
        if (expected.premultiplied ? !matchesPremultiplied(stored[c], decoded[c], expected.a)
                                   : decoded[c] != stored[c])
            return false;
    return true;
}

}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::vector<Layout> all = layouts();
    if (size < 4)
        return 0;
    const Layout& layout = all[data[0] % all.size()];
    // Modulo keeps any byte in range: sides of 1 to 64 and padding of 0 to 7. The bytes 22, 63,
    // 64, 9 select layout 0, width 64, height 1 and padding 1.
    const std::size_t width = 1 + data[1] % 64, height = 1 + data[2] % 64, padding = data[3] % 8;
    data += 4, size -= 4;

    Ref<CGColorSpace> space;
    std::vector<std::uint8_t> table;
    if (layout.model == kCGColorSpaceModelIndexed) {
        if (size < 1)
            return 0;
        // One byte, so the palette has 1 to 256 entries of three bytes each.
        const std::size_t lastIndex = data[0];
        data += 1, size -= 1;
        // Filling the palette does not advance data, so the pixel bytes below start again from the
        // same input. With no input left, a counting pattern stands in.
        table.resize((lastIndex + 1) * 3);
        for (std::size_t i = 0; i < table.size(); ++i)
            table[i] = size ? data[i % size] : std::uint8_t(i);
        space = CGColorSpaceCreateIndexed(CGColorSpaceCreateDeviceRGB(), lastIndex, table.data());
    } else {
        space = make<CGColorSpace>(&CGColorSpace::initWithModel, layout.model);
    }

    const std::size_t bytesPerPixel = layout.bitsPerPixel / 8;
    // Padding makes rows longer than their pixels, and is filled from the input too, so an encoder
    // that took it for pixels would be caught.
    const std::size_t bytesPerRow = width * bytesPerPixel + padding;
    CGPixelBuffer pixels = CGPixelBuffer::allocate(bytesPerRow * height);
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels.data()[i] = size ? data[i % size] : std::uint8_t(i * 37);
    // Copied now because the buffer is moved into the image below, and the comparison needs the
    // original bytes.
    const std::vector<std::uint8_t> stored(pixels.data(), pixels.data() + pixels.size());

    CGImageLayout imageLayout{width, height, 8, layout.bitsPerPixel, bytesPerRow, space, layout.info};
    Ref<CGImage> image = make<CGImage>(&CGImage::initWithPixels, std::move(imageLayout), std::move(pixels));
    if (!image)
        std::abort();   // every layout above is one an image accepts

    std::optional<std::vector<std::uint8_t>> encoded = png::encode(image);
    if (!encoded)
        std::abort();

    png_image file{};
    file.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&file, encoded->data(), encoded->size()) || file.width != width ||
        file.height != height)
        std::abort();
    // Set after the header is read, since that step fills in the file's own format, and before
    // PNG_IMAGE_SIZE, which computes the buffer from it: four bytes a pixel.
    file.format = PNG_FORMAT_RGBA;
    std::vector<std::uint8_t> decoded(PNG_IMAGE_SIZE(file));
    // A row stride of 0 means rows without padding, which the index (y * width + x) * 4 below
    // depends on.
    if (!png_image_finish_read(&file, nullptr, decoded.data(), 0, nullptr))
        std::abort();

    for (std::size_t y = 0; y < height; ++y)
        for (std::size_t x = 0; x < width; ++x) {
            // The stored side steps by bytesPerRow, padding included; the decoded side has none.
            const Pixel expected = expectedPixel(layout, stored.data() + y * bytesPerRow + x * bytesPerPixel, table);
            if (!matches(expected, decoded.data() + (y * width + x) * 4))
                std::abort();
        }
    return 0;
}
