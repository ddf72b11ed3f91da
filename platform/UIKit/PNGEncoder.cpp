/*
 * Turns a CGImage's bitmap into PNG bytes in memory through libpng. encode derives a PixelFormat
 * from the image's layout, narrows it where alpha is opaque throughout, and then decides whether
 * rows can skip conversion; that order matters, since each step reads what the one before it left.
 * writePNG hands the rows to libpng one at a time while appendBytes gathers the output. An error
 * inside libpng comes back to writePNG by longjmp and reaches encode's caller as an empty
 * optional.
 */
#include "UIKit/PNGEncoder.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <csetjmp>
#include <cstring>
#include <new>

// The header spells these settings as bare numbers and includes neither zlib nor libpng. The build
// stops here if a number and its library constant differ.
static_assert(png::Settings{}.compressionStrategy == Z_RLE);
static_assert(png::Settings{}.filters == PNG_FILTER_AVG);

namespace png {
namespace {

constexpr std::uint8_t opaque = 255;
// PNG holds at most 2^31 - 1 pixels a side.
constexpr png_uint_32 pngSideLimit = 0x7fffffff;

// Undoes the multiplication by alpha. Component 64 at alpha 128 gives (64 * 255 + 64) / 128 = 128.
std::uint8_t unpremultiplied(std::uint8_t component, std::uint8_t alpha)
{
    if (alpha == opaque)
        return component;
    // The colour is lost at alpha 0, and the division below would be by zero.
    if (alpha == 0)
        return 0;
    // Adding half of alpha rounds to the nearest value. The clamp is for a component larger than
    // its alpha: 200 at alpha 100 comes to 510, which would wrap in a byte.
    return static_cast<std::uint8_t>(std::min(255u, (component * 255u + alpha / 2u) / alpha));
}

// Where each sample of the image's pixels sits, and how PNG is to hold them.
struct PixelFormat {
    int colorType = PNG_COLOR_TYPE_RGB;
    std::size_t sourceBytes = 4;   // per pixel in the image
    std::size_t pngBytes = 3;      // per pixel in the file
    // Offsets in the image's pixel of the colour samples (red, green and blue;
    // or grey) and of alpha; -1 for none.
    std::array<int, 3> colour{0, 1, 2};
    // Test for -1 before using this as an offset, as dropOpaqueAlpha and rowConversionFor do.
    int alpha = -1;
    bool premultiplied = false;
    // The image's rows are already PNG's: they go to the encoder as they are.
    bool rowsAsTheyAre = false;
};

// Takes each component's place in the 32-bit word, counted from the most significant byte, and
// mirrors it for little-endian memory. With alpha first and little-endian order, `first` is 1, so
// red, green and blue sit at 3 - 1 = 2, 1 and 0, and alpha at 3 - 0 = 3.
PixelFormat rgbFormat(CGBitmapInfo info)
{
    const auto alphaInfo = static_cast<CGImageAlphaInfo>(info & kCGBitmapAlphaInfoMask);
    const bool alphaFirst = alphaInfo == kCGImageAlphaPremultipliedFirst || alphaInfo == kCGImageAlphaFirst ||
                            alphaInfo == kCGImageAlphaNoneSkipFirst;
    // A little-endian 32-bit pixel holds its components in memory backwards.
    const bool reversed = (info & kCGBitmapByteOrderMask) == kCGBitmapByteOrder32Little;
    auto at = [reversed](int wordIndex) { return reversed ? 3 - wordIndex : wordIndex; };
    const int first = alphaFirst ? 1 : 0;

    PixelFormat format;
    format.colour = {at(first), at(first + 1), at(first + 2)};
    // For a skipped byte the defaults stand: alpha stays -1, and three of the four source bytes go
    // to the file.
    if (alphaInfo != kCGImageAlphaNoneSkipFirst && alphaInfo != kCGImageAlphaNoneSkipLast) {
        format.alpha = at(alphaFirst ? 0 : 3);
        format.premultiplied = alphaInfo == kCGImageAlphaPremultipliedFirst ||
                               alphaInfo == kCGImageAlphaPremultipliedLast;
        format.colorType = PNG_COLOR_TYPE_RGB_ALPHA;
        format.pngBytes = 4;
    }
    return format;
}

PixelFormat formatOf(const CGImageLayout& layout)
{
    const auto alphaInfo = static_cast<CGImageAlphaInfo>(layout.bitmapInfo & kCGBitmapAlphaInfoMask);
    PixelFormat format;
    switch (layout.colorSpace->model()) {
    case kCGColorSpaceModelRGB:
        format = rgbFormat(layout.bitmapInfo);
        break;
    case kCGColorSpaceModelMonochrome:
        format.colorType = PNG_COLOR_TYPE_GRAY;
        format.sourceBytes = format.pngBytes = layout.bitsPerPixel / 8;
        // Grey uses one offset three times; markRowsAsTheyAre knows grey by this pattern.
        format.colour = {0, 0, 0};
        if (format.sourceBytes == 2) {
            format.colorType = PNG_COLOR_TYPE_GRAY_ALPHA;
            format.alpha = 1;
            format.premultiplied = alphaInfo == kCGImageAlphaPremultipliedLast;
        }
        break;
    default:   // indexed: one byte, an index into the palette
        format.colorType = PNG_COLOR_TYPE_PALETTE;
        format.sourceBytes = format.pngBytes = 1;
        break;
    }
    return format;
}

// Needs an alpha offset of 0 or more, since it is added to the row pointer. The scan stops at the
// first pixel that is not opaque, so an image with real transparency usually costs little here.
bool opaqueThroughout(const CGImage& image, const PixelFormat& format)
{
    const CGImageLayout& layout = image.layout();
    for (std::size_t y = 0; y < layout.height; ++y) {
        const std::uint8_t* pixel = image.row(y) + format.alpha;
        for (std::size_t x = 0; x < layout.width; ++x, pixel += format.sourceBytes)
            if (*pixel != opaque)
                return false;
    }
    return true;
}

// Drops an alpha that says nothing: the file is smaller and quicker to make.
void dropOpaqueAlpha(const CGImage& image, PixelFormat& format)
{
    if (format.alpha < 0 || !opaqueThroughout(image, format))
        return;
    // At alpha 255 premultiplied and straight colour are equal, so the samples can be copied
    // unchanged. sourceBytes stays as it was, because the image still holds the alpha byte: RGBA
    // is then read 4 bytes at a time and written 3 at a time.
    format.alpha = -1;
    format.premultiplied = false;
    format.colorType = format.colorType == PNG_COLOR_TYPE_GRAY_ALPHA ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_RGB;
    format.pngBytes -= 1;
}

// Has to run after dropOpaqueAlpha. Grey whose alpha was dropped still passes the order test, with
// offsets of 0 and alpha -1, but its 2 source bytes against 1 PNG byte send it through conversion.
void markRowsAsTheyAre(PixelFormat& format)
{
    const bool inOrder = format.colorType == PNG_COLOR_TYPE_PALETTE ||
                         (format.colour == std::array<int, 3>{0, 1, 2} && format.alpha == 3) ||
                         (format.colour == std::array<int, 3>{0, 0, 0} && format.alpha <= 1);
    format.rowsAsTheyAre = inOrder && !format.premultiplied && format.sourceBytes == format.pngBytes;
}

// One row into PNG's sample order, with the layout's choices made at compile
// time: the loop over a photo's twelve million pixels is then a few moves each.
template <std::size_t colours, bool withAlpha, bool premultiplied>
void convertRowAs(const std::uint8_t* source, std::uint8_t* target, std::size_t width, const PixelFormat& format)
{
    const std::size_t step = format.sourceBytes;
    const int c0 = format.colour[0], c1 = format.colour[1], c2 = format.colour[2], a = format.alpha;
    // withAlpha adds 0 or 1, so target moves by the format's pngBytes for each pixel.
    for (std::size_t x = 0; x < width; ++x, source += step, target += colours + withAlpha) {
        // Without alpha, `a` is -1 and must not be read.
        const std::uint8_t alpha = withAlpha ? source[a] : opaque;
        auto component = [&](int at) {
            return premultiplied ? unpremultiplied(source[at], alpha) : source[at];
        };
        target[0] = component(c0);
        if constexpr (colours == 3) {
            target[1] = component(c1);
            target[2] = component(c2);
        }
        if constexpr (withAlpha)
            target[colours] = alpha;
    }
}

using RowConversion = void (*)(const std::uint8_t*, std::uint8_t*, std::size_t, const PixelFormat&);

// The template arguments must agree with pngBytes, from which encode sizes the row buffer. A
// palette format would get the RGB converter, but writePNG does not call it, because palette rows
// go out as they are.
RowConversion rowConversionFor(const PixelFormat& format)
{
    const bool grey = format.colorType == PNG_COLOR_TYPE_GRAY || format.colorType == PNG_COLOR_TYPE_GRAY_ALPHA;
    if (format.alpha < 0)
        return grey ? convertRowAs<1, false, false> : convertRowAs<3, false, false>;
    if (format.premultiplied)
        return grey ? convertRowAs<1, true, true> : convertRowAs<3, true, true>;
    return grey ? convertRowAs<1, true, false> : convertRowAs<3, true, false>;
}

// The palette for the file: the colour space's table, made long enough for
// every index the pixels use (entries past the table are black), so that the
// file is one every decoder reads.
std::vector<png_color> paletteOf(const CGImage& image)
{
    // A table of 16 colours and a highest pixel index of 20 give 21 entries, of which 16 to 20 are
    // black.
    const std::vector<std::uint8_t>& table = image.layout().colorSpace->colorTable();
    std::size_t entries = table.size() / 3;
    for (std::size_t y = 0; y < image.layout().height; ++y) {
        const std::uint8_t* row = image.row(y);
        entries = std::max<std::size_t>(entries, *std::max_element(row, row + image.layout().width) + 1u);
    }
    std::vector<png_color> palette(entries, png_color{0, 0, 0});
    for (std::size_t i = 0; i < table.size() / 3; ++i)
        palette[i] = png_color{table[3 * i], table[3 * i + 1], table[3 * i + 2]};
    return palette;
}

// libpng gets this object as both its I/O pointer and its error pointer. `failed` is set by setjmp
// in writePNG and may be jumped to only while that call is running.
struct Output {
    std::vector<std::uint8_t> bytes;
    std::jmp_buf failed;
};

// A C++ exception must not travel through libpng's C frames, so running out of memory becomes a
// png_error, which ends in stopEncoding.
void appendBytes(png_structp png, png_bytep data, png_size_t length)
{
    auto* output = static_cast<Output*>(png_get_io_ptr(png));
    try {
        output->bytes.insert(output->bytes.end(), data, data + length);
    } catch (const std::bad_alloc&) {
        png_error(png, "out of memory");
    }
}

// The vector has nothing to flush. Given a null function instead, libpng would install its own,
// which takes the I/O pointer for a FILE.
void flushNothing(png_structp) {}

// libpng requires that its error handler does not return. The message is dropped, since encode
// reports only that it failed.
[[noreturn]] void stopEncoding(png_structp png, png_const_charp)
{
    std::longjmp(static_cast<Output*>(png_get_error_ptr(png))->failed, 1);
}

void ignoreWarning(png_structp, png_const_charp) {}

// Runs libpng over prepared rows. Everything that owns memory lives in the
// caller, so that a failure inside libpng can jump straight back here.
bool writePNG(const CGImage& image, const PixelFormat& format, const std::vector<png_color>& palette,
              std::uint8_t* rowBuffer, const Settings& settings, Output& output)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &output, stopEncoding, ignoreWarning);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // setjmp gives 0 now and 1 when stopEncoding jumps back. Both structs must exist by this
    // point, and neither pointer may change before a jump, or its value here would be
    // indeterminate. Keep objects with destructors out of the code below, because longjmp would
    // skip them.
    if (setjmp(output.failed)) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    const CGImageLayout& layout = image.layout();
    // libpng's own default limit on a side is usually far lower, a million pixels.
    png_set_user_limits(png, pngSideLimit, pngSideLimit);
    png_set_write_fn(png, &output, appendBytes, flushNothing);
    png_set_compression_level(png, settings.compressionLevel);
    png_set_compression_strategy(png, settings.compressionStrategy);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, settings.filters);
    png_set_IHDR(png, info, static_cast<png_uint_32>(layout.width), static_cast<png_uint_32>(layout.height), 8,
                 format.colorType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    if (!palette.empty())
        png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
    // Writes the header and the palette, so the settings above have to be in place first.
    png_write_info(png, info);
    const RowConversion convertRow = rowConversionFor(format);
    for (std::size_t y = 0; y < layout.height; ++y) {
        const std::uint8_t* row = image.row(y);
        if (!format.rowsAsTheyAre) {
            convertRow(row, rowBuffer, layout.width, format);
            row = rowBuffer;
        }
        png_write_row(png, row);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}

std::optional<std::vector<std::uint8_t>> encode(const CGImage* image, const Settings& settings)
{
    if (!image || !image->pixels())
        return std::nullopt;
    const CGImageLayout& layout = image->layout();
    // The narrowing casts to png_uint_32 in writePNG rely on this check.
    if (layout.width > pngSideLimit || layout.height > pngSideLimit)
        return std::nullopt;
    PixelFormat format = formatOf(layout);
    dropOpaqueAlpha(*image, format);
    markRowsAsTheyAre(format);
    try {
        // An empty palette tells writePNG to set none.
        const std::vector<png_color> palette =
            format.colorType == PNG_COLOR_TYPE_PALETTE ? paletteOf(*image) : std::vector<png_color>();
        std::vector<std::uint8_t> rowBuffer(format.rowsAsTheyAre ? 0 : layout.width * format.pngBytes);
        Output output;
        // An estimate that only saves regrowth; the vector still grows if needed. A 4000 by 3000
        // RGB image reserves 36,000,000 / 2 + 1024 = 18,001,024 bytes.
        output.bytes.reserve(layout.width * layout.height * format.pngBytes / 2 + 1024);
        if (!writePNG(*image, format, palette, rowBuffer.data(), settings, output))
            return std::nullopt;
        // A member of a local object is not moved implicitly; without std::move the whole file
        // would be copied.
        return std::move(output.bytes);
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

}
