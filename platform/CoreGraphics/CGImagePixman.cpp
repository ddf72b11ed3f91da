/*
 * Turns CGImage bitmap layouts into something pixman can read, either by wrapping the existing
 * pixel rows or by rewriting them as premultiplied words. directRows takes the first way and
 * returns an empty PixmanImage when a layout or row range does not fit; convertRows takes the
 * second and handles straight alpha and grey with alpha too. Both work out from the bitmap info
 * where components sit, and both share one palette builder for 8-bit pixels. Rows wrapped in place
 * are not copied, so the CGImage has to outlive the PixmanImage made over it.
 */
#include "CoreGraphics/CGImagePixman.h"

#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <utility>

namespace cg {

namespace {

CGImageAlphaInfo alphaOf(CGBitmapInfo info)
{
    return static_cast<CGImageAlphaInfo>(info & kCGBitmapAlphaInfoMask);
}

bool alphaFirst(CGImageAlphaInfo alpha)
{
    return alpha == kCGImageAlphaPremultipliedFirst || alpha == kCGImageAlphaFirst ||
           alpha == kCGImageAlphaNoneSkipFirst;
}

bool hasAlpha(CGImageAlphaInfo alpha)
{
    return alpha != kCGImageAlphaNone && alpha != kCGImageAlphaNoneSkipFirst && alpha != kCGImageAlphaNoneSkipLast;
}

bool straightAlpha(CGImageAlphaInfo alpha)
{
    return alpha == kCGImageAlphaFirst || alpha == kCGImageAlphaLast;
}

// Where red, green, blue and alpha (or the unused byte) sit in memory.
struct ByteOffsets {
    int red, green, blue, alpha;
};

// For premultiplied-first alpha in 32-bit little-endian order, {1, 2, 3, 0} becomes {2, 1, 0, 3},
// which is blue, green, red, alpha in memory. Any byte order other than 32-bit little is read as
// big-endian.
ByteOffsets offsetsOf(CGBitmapInfo info)
{
    // As the components are named, first to last, in a big-endian word...
    ByteOffsets offsets = alphaFirst(alphaOf(info)) ? ByteOffsets{1, 2, 3, 0} : ByteOffsets{0, 1, 2, 3};
    // ...which a little-endian word holds the other way round.
    if ((info & kCGBitmapByteOrderMask) == kCGBitmapByteOrder32Little)
        offsets = {3 - offsets.red, 3 - offsets.green, 3 - offsets.blue, 3 - offsets.alpha};
    return offsets;
}

// Divides by 255 with rounding but without a division: adding the product's own high byte makes up
// for shifting by 256 instead of 255. For 255 * 255 the product is 65153, 254 is added, and 65407
// >> 8 gives 255, so full values under full alpha stay exact.
std::uint32_t premultiply(std::uint32_t component, std::uint32_t alpha)
{
    const std::uint32_t product = component * alpha + 128;
    return (product + (product >> 8)) >> 8;
}

// Each component must already lie in 0 to 255, as nothing is masked and a larger one would spill
// into its neighbour.
std::uint32_t wordOf(std::uint32_t red, std::uint32_t green, std::uint32_t blue, std::uint32_t alpha)
{
    return alpha << 24 | red << 16 | green << 8 | blue;
}

// Opaque colours of a grey ramp, or of an indexed space's table over RGB;
// an index past the table is black.
std::array<std::uint32_t, 256> paletteOf(const CGColorSpace& space)
{
    std::array<std::uint32_t, 256> palette{};
    if (space.model() == kCGColorSpaceModelMonochrome) {
        for (std::uint32_t i = 0; i < 256; ++i)
            palette[i] = wordOf(i, i, i, 255);
        return palette;
    }
    // Every entry starts as opaque black because a pixel byte may exceed the table, and the zeroes
    // of a fresh array would be transparent.
    palette.fill(wordOf(0, 0, 0, 255));
    const std::vector<std::uint8_t>& table = space.colorTable();
    // The bound asks for a whole triple: a table of 7 bytes fills entries 0 and 1 and ignores the
    // odd byte.
    for (std::size_t i = 0; i < 256 && 3 * i + 2 < table.size(); ++i)
        palette[i] = wordOf(table[3 * i], table[3 * i + 1], table[3 * i + 2], 255);
    return palette;
}

// pixman takes width, height and stride as int, so these checks must come before the narrowing
// casts in directRows. They also hold the stride to whole 32-bit words, as pixman requires.
bool fitsPixman(const CGImageLayout& layout, std::size_t count)
{
    return layout.width <= INT_MAX && count <= INT_MAX && layout.bytesPerRow <= INT_MAX &&
           layout.bytesPerRow % 4 == 0;
}

}

pixman_format_code_t formatOf32(CGBitmapInfo info)
{
    const CGImageAlphaInfo alpha = alphaOf(info);
    // pixman blends premultiplied colours, so straight alpha cannot be passed off as one of its
    // formats.
    if (straightAlpha(alpha) || alpha == kCGImageAlphaNone || alpha == kCGImageAlphaOnly)
        return pixman_format_code_t(0);
    const ByteOffsets bytes = offsetsOf(info);
    // pixman names a 32-bit word's components from its top bits down.
    const auto shift = [](int offset) { return std::endian::native == std::endian::little ? 8 * offset : 24 - 8 * offset; };
    // The byte offsets become bit positions in a native word. Blue, green, red, alpha in memory
    // has red at offset 2, which on a little-endian machine is shift 16, with green at 8 and blue
    // at 0: the ARGB type.
    const int red = shift(bytes.red), green = shift(bytes.green), blue = shift(bytes.blue);
    // Zero alpha bits make pixman ignore the fourth byte and treat the pixel as opaque, which is
    // what the skip variants need.
    const int alphaBits = hasAlpha(alpha) ? 8 : 0;
    int type = 0;
    if (red == 16 && green == 8 && blue == 0)
        type = PIXMAN_TYPE_ARGB;
    else if (red == 0 && green == 8 && blue == 16)
        type = PIXMAN_TYPE_ABGR;
    else if (red == 8 && green == 16 && blue == 24)
        type = PIXMAN_TYPE_BGRA;
    else if (red == 24 && green == 16 && blue == 8)
        type = PIXMAN_TYPE_RGBA;
    else
        return pixman_format_code_t(0);
    return static_cast<pixman_format_code_t>(PIXMAN_FORMAT(32, type, alphaBits, 8, 8, 8));
}

// Answers from the layout alone, without looking at pixels, so an image whose alpha happens to be
// 255 throughout still counts as not opaque. A missing or unhandled colour space also gives false.
bool isOpaque(const CGImageLayout& layout)
{
    if (!layout.colorSpace)
        return false;
    switch (layout.colorSpace->model()) {
    case kCGColorSpaceModelRGB:
        return !hasAlpha(alphaOf(layout.bitmapInfo));
    case kCGColorSpaceModelMonochrome:
        return layout.bitsPerPixel == 8;
    case kCGColorSpaceModelIndexed:
        return true;
    default:
        return false;
    }
}

// Takes over the caller's reference to the image; the destructor gives it up.
PixmanImage::PixmanImage(pixman_image_t* image, std::unique_ptr<pixman_indexed_t> palette)
    : image_(image), palette_(std::move(palette))
{
}

PixmanImage::PixmanImage(PixmanImage&& other) noexcept
    : image_(std::exchange(other.image_, nullptr)), palette_(std::move(other.palette_))
{
}

PixmanImage& PixmanImage::operator=(PixmanImage&& other) noexcept
{
    if (this != &other) {
        // The old image is released before its palette is replaced, because pixman keeps a bare
        // pointer to the palette.
        if (image_)
            pixman_image_unref(image_);
        image_ = std::exchange(other.image_, nullptr);
        palette_ = std::move(other.palette_);
    }
    return *this;
}

PixmanImage::~PixmanImage()
{
    // Members are destroyed after this body, so the palette is still there while the image is
    // released.
    if (image_)
        pixman_image_unref(image_);
}

PixmanImage directRows(const CGImage& image, std::size_t first, std::size_t count, bool ignoreAlpha)
{
    const CGImageLayout& layout = image.layout();
    // Testing first before subtracting keeps height - first from wrapping, and comparing count
    // with the difference avoids overflow in first + count. With 10 rows, first 8 and count 3 are
    // refused, since 3 > 2.
    if (first >= layout.height || count == 0 || count > layout.height - first || !fitsPixman(layout, count))
        return {};
    // The cast drops const because pixman's call takes a writable pointer; the result must serve
    // as a source, never as a destination, or the image's own bytes would change.
    auto* bits = reinterpret_cast<std::uint32_t*>(const_cast<std::uint8_t*>(image.row(first)));
    if (reinterpret_cast<std::uintptr_t>(bits) % alignof(std::uint32_t) != 0)
        return {};
    const int width = static_cast<int>(layout.width);
    const int height = static_cast<int>(count);
    const int stride = static_cast<int>(layout.bytesPerRow);
    if (layout.bitsPerPixel == 32) {
        pixman_format_code_t format = formatOf32(layout.bitmapInfo);
        if (!format)
            return {};
        // Keeps the component order but rebuilds the format with no alpha bits, so the colour
        // bytes are taken as they are.
        if (ignoreAlpha)
            format = static_cast<pixman_format_code_t>(PIXMAN_FORMAT(32, PIXMAN_FORMAT_TYPE(format), 0, 8, 8, 8));
        return PixmanImage(pixman_image_create_bits(format, width, height, bits, stride));
    }
    // ignoreAlpha needs no handling for 8-bit pixels, whose palette entries are all opaque.
    if (layout.bitsPerPixel != 8)
        return {};
    // Grey and indexed bytes both read through a palette.
    auto palette = std::make_unique<pixman_indexed_t>();
    palette->color = 1;
    const std::array<std::uint32_t, 256> colours = paletteOf(*layout.colorSpace);
    std::copy(colours.begin(), colours.end(), palette->rgba);
    pixman_image_t* made = pixman_image_create_bits(PIXMAN_c8, width, height, bits, stride);
    // pixman stores this pointer without copying the table, so the palette has to move into the
    // returned object along with the image.
    if (made)
        pixman_image_set_indexed(made, palette.get());
    return PixmanImage(made, std::move(palette));
}

// Checks nothing: the rows must lie inside the image, the colour space must be set, and out needs
// room for width * count words. Rows are packed with no padding, whatever the source's
// bytesPerRow.
void convertRows(const CGImage& image, std::size_t first, std::size_t count, std::uint32_t* out)
{
    const CGImageLayout& layout = image.layout();
    const std::size_t width = layout.width;
    const CGImageAlphaInfo alpha = alphaOf(layout.bitmapInfo);
    const CGColorSpaceModel model = layout.colorSpace->model();
    if (model == kCGColorSpaceModelRGB) {
        const ByteOffsets at = offsetsOf(layout.bitmapInfo);
        const bool withAlpha = hasAlpha(alpha);
        const bool straight = straightAlpha(alpha);
        for (std::size_t y = first; y < first + count; ++y) {
            const std::uint8_t* pixel = image.row(y);
            for (std::size_t x = 0; x < width; ++x, pixel += 4) {
                const std::uint32_t a = withAlpha ? pixel[at.alpha] : 255;
                std::uint32_t r = pixel[at.red], g = pixel[at.green], b = pixel[at.blue];
                if (straight) {
                    r = premultiply(r, a);
                    g = premultiply(g, a);
                    b = premultiply(b, a);
                }
                *out++ = wordOf(r, g, b, a);
            }
        }
        return;
    }
    if (layout.bitsPerPixel == 16) {   // grey, then alpha
        const bool straight = straightAlpha(alpha);
        for (std::size_t y = first; y < first + count; ++y) {
            const std::uint8_t* pixel = image.row(y);
            for (std::size_t x = 0; x < width; ++x, pixel += 2) {
                const std::uint32_t a = pixel[1];
                // A premultiplied grey cannot exceed its alpha, so it is capped: grey 200 with
                // alpha 100 is written as 100. Straight grey is scaled instead, which keeps it
                // within alpha.
                const std::uint32_t grey = straight ? premultiply(pixel[0], a) : std::min<std::uint32_t>(pixel[0], a);
                *out++ = wordOf(grey, grey, grey, a);
            }
        }
        return;
    }
    const std::array<std::uint32_t, 256> palette = paletteOf(*layout.colorSpace);
    for (std::size_t y = first; y < first + count; ++y) {
        const std::uint8_t* pixel = image.row(y);
        for (std::size_t x = 0; x < width; ++x)
            *out++ = palette[pixel[x]];
    }
}

}
