#include "UIKit/PNGEncoder.h"

#include "ImageIO/PNGChunks.h"
#include "UIKit/PNGImageData.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>
#include <new>

static_assert(png::Settings{}.compressionStrategy == Z_DEFAULT_STRATEGY);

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

constexpr std::size_t largestChunk = std::size_t{1} << 30;   // PNG's own limit is 2^31 - 1
constexpr std::size_t largestPalette = 256;
static_assert(sizeof(png_color) == 3);

// Rows of the image's layout as PNG holds them, converted where they are not
// so already.
class RowConverter {
public:
    RowConverter(std::size_t width, const PixelFormat& format)
        : width_(width), format_(format), convertRow_(rowConversionFor(format))
    {
    }
    std::size_t rowBytes() const { return width_ * format_.pngBytes; }
    // The row, in `buffer` (of rowBytes()) unless it is PNG's as it is.
    const std::uint8_t* row(const std::uint8_t* source, std::uint8_t* buffer) const
    {
        if (format_.rowsAsTheyAre)
            return source;
        convertRow_(source, buffer, width_, format_);
        return buffer;
    }

private:
    std::size_t width_;
    const PixelFormat& format_;
    RowConversion convertRow_;
};

// Every band's rows from the image's pixels, in memory.
BandRows rowsInMemory(const CGImage& image, const RowConverter& converter)
{
    const std::uint8_t* pixels = image.pixels();
    const std::size_t bytesPerRow = image.layout().bytesPerRow;
    const RowReader reader = [pixels, bytesPerRow, &converter](std::size_t y, std::uint8_t* buffer) {
        return converter.row(pixels + y * bytesPerRow, buffer);
    };
    return [reader](std::size_t, std::size_t) { return reader; };
}

// Each band's rows read from a stream of the image's rows, into memory of
// the band's own, with the row above it copied from the band before.
class StreamedBands {
public:
    StreamedBands(CGImageRowStream& stream, std::size_t bytesPerRow, const RowConverter& converter)
        : stream_(stream), bytesPerRow_(bytesPerRow), converter_(converter), rowAbove_(bytesPerRow)
    {
    }

    RowReader band(std::size_t first, std::size_t end)
    {
        auto rows = std::make_shared<std::vector<std::uint8_t>>((end - first + 1) * bytesPerRow_);
        std::copy(rowAbove_.begin(), rowAbove_.end(), rows->begin());
        stream_.read(rows->data() + bytesPerRow_, bytesPerRow_, end - first);
        std::copy(rows->end() - static_cast<std::ptrdiff_t>(bytesPerRow_), rows->end(), rowAbove_.begin());
        return [rows, first, bytesPerRow = bytesPerRow_, &converter = converter_](std::size_t y, std::uint8_t* buffer) {
            return converter.row(rows->data() + (y + 1 - first) * bytesPerRow, buffer);
        };
    }

private:
    CGImageRowStream& stream_;
    std::size_t bytesPerRow_;
    const RowConverter& converter_;
    std::vector<std::uint8_t> rowAbove_;
};

std::vector<std::uint8_t> headerChunk(const CGImageLayout& layout, const PixelFormat& format)
{
    std::vector<std::uint8_t> header;
    put32(header, static_cast<std::uint32_t>(layout.width));
    put32(header, static_cast<std::uint32_t>(layout.height));
    header.insert(header.end(), {8, static_cast<std::uint8_t>(format.colorType), 0, 0, 0});
    return header;
}

// The image's rows as its decoder streams them, whole and in the image's
// layout, where it has not decoded them and they need no look at them all
// first (an alpha that might be opaque throughout): they are then never all
// in memory, and each band is deflated as soon as its rows are read. Pixels
// drawn ahead for another drawing are let go first, as a whole decode does.
std::unique_ptr<CGImageRowStream> rowStreamOf(const CGImage& image, const PixelFormat& format)
{
    if (format.alpha >= 0)
        return nullptr;
    const CGImageLayout& layout = image.layout();
    std::unique_ptr<CGImageRowStream> stream = image.streamRows(layout.width, layout.height);
    if (!stream || stream->width() != layout.width || stream->height() != layout.height)
        return nullptr;
    image.takeDrawnAhead();
    return stream;
}

std::optional<std::vector<std::uint8_t>> writePNG(const CGImage& image, const PixelFormat& format,
                                                  const std::vector<png_color>& palette, const Settings& settings)
{
    const CGImageLayout& layout = image.layout();
    const RowConverter converter(layout.width, format);
    const RowShape shape{layout.height, converter.rowBytes(), format.pngBytes};
    std::optional<std::vector<DataPiece>> data;
    if (std::unique_ptr<CGImageRowStream> stream = rowStreamOf(image, format)) {
        StreamedBands bands(*stream, layout.bytesPerRow, converter);
        data = imageData(shape, [&bands](std::size_t first, std::size_t end) { return bands.band(first, end); },
                         settings.compressionLevel, settings.compressionStrategy);
    } else {
        if (!image.pixels())
            return std::nullopt;
        data = imageData(shape, rowsInMemory(image, converter), settings.compressionLevel, settings.compressionStrategy);
    }
    if (!data)
        return std::nullopt;
    std::size_t chunks = 3 + (palette.empty() ? 0 : 1), dataBytes = 0;
    for (const DataPiece& piece : *data) {
        chunks += piece.size / largestChunk + 1;
        dataBytes += piece.size;
    }
    constexpr std::size_t headerBytes = 13;
    std::vector<std::uint8_t> out;
    out.reserve(signature.size() + chunks * chunkFraming + headerBytes + palette.size() * 3 + dataBytes);
    out.insert(out.end(), signature.begin(), signature.end());
    const std::vector<std::uint8_t> ihdr = headerChunk(layout, format);
    putChunk(out, "IHDR", ihdr.data(), ihdr.size());
    if (!palette.empty())
        putChunk(out, "PLTE", reinterpret_cast<const std::uint8_t*>(palette.data()), palette.size() * 3);
    for (const DataPiece& piece : *data)
        for (std::size_t at = 0; at < piece.size; at += largestChunk)
            putChunk(out, "IDAT", piece.bytes.get() + at, std::min(largestChunk, piece.size - at));
    putChunk(out, "IEND", nullptr, 0);
    return out;
}

}

std::optional<std::vector<std::uint8_t>> encode(const CGImage* image, const Settings& settings)
{
    if (!image)
        return std::nullopt;
    const CGImageLayout& layout = image->layout();
    if (layout.width == 0 || layout.height == 0 || layout.width > pngSideLimit || layout.height > pngSideLimit)
        return std::nullopt;
    PixelFormat format = formatOf(layout);
    // An alpha, or a palette, is looked at whole before the file is begun.
    const bool readWholeFirst = format.alpha >= 0 || format.colorType == PNG_COLOR_TYPE_PALETTE;
    if (readWholeFirst && !image->pixels())
        return std::nullopt;
    dropOpaqueAlpha(*image, format);
    markRowsAsTheyAre(format);
    try {
        const std::vector<png_color> palette =
            format.colorType == PNG_COLOR_TYPE_PALETTE ? paletteOf(*image) : std::vector<png_color>();
        if (palette.size() > largestPalette)
            return std::nullopt;
        return writePNG(*image, format, palette, settings);
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

}
