/*
 * Holds the upright RGBA pixels a decoder fills, from the size check to the finished image.
 * Allocation refuses a bad size before it asks for memory; the rows are then written, any that
 * never arrived are filled, and straight alpha is multiplied in. Turning the canvas into an image
 * comes last, since it gives the pixel buffer away. The opaque flag steers both the look of
 * missing pixels and the alpha the layout declares.
 */
#include "ImageIO/Decoding.h"

#include <algorithm>
#include <cstring>

namespace imageio {

// The limit itself is allowed: with 2^28, 16384 x 16384 passes and 16384 x 16385 is refused.
bool checkSize(std::uint64_t width, std::uint64_t height, std::uint64_t limit, std::string& failure)
{
    if (width == 0 || height == 0) {
        failure = "the image has no pixels (" + std::to_string(width) + " x " + std::to_string(height) + ")";
        return false;
    }
    // Both sides come from headers of at most 32 bits each, so the product fits.
    if (width > limit || height > limit || width * height > limit) {
        failure = "the image is too large (" + std::to_string(width) + " x " + std::to_string(height) +
                  " pixels; at most " + std::to_string(limit) + " are decoded)";
        return false;
    }
    return true;
}

bool Canvas::allocate(std::uint64_t width, std::uint64_t height, std::uint64_t limit, bool cleared,
                      std::string& failure)
{
    if (!checkSize(width, height, limit, failure))
        return false;
    const std::uint64_t bytes = width * height * 4;
    pixels_ = CGPixelBuffer::allocate(static_cast<std::size_t>(bytes));
    if (pixels_.empty()) {
        failure = "not enough memory for " + std::to_string(width) + " x " + std::to_string(height) + " pixels";
        return false;
    }
    // The sides are set only once the buffer exists, so a failed call leaves them as they were.
    width_ = static_cast<std::size_t>(width);
    height_ = static_cast<std::size_t>(height);
    if (cleared)
        std::memset(pixels_.data(), 0, pixels_.size());
    return true;
}

namespace {

constexpr std::uint8_t missingGrey = 128;

}

// Only width * 4 bytes of each row are written, so a part of a wider row can be filled without
// touching its neighbours.
void fillMissingRows(std::uint8_t* rows, std::size_t bytesPerRow, std::size_t width, std::size_t count, bool opaque)
{
    for (std::size_t y = 0; y < count; ++y) {
        std::uint8_t* pixel = rows + y * bytesPerRow;
        if (!opaque) {
            std::memset(pixel, 0, width * 4);
            continue;
        }
        for (std::size_t x = 0; x < width; ++x, pixel += 4) {
            pixel[0] = pixel[1] = pixel[2] = missingGrey;
            pixel[3] = 255;
        }
    }
}

void premultiplyRows(std::uint8_t* rows, std::size_t bytesPerRow, std::size_t width, std::size_t count)
{
    for (std::size_t y = 0; y < count; ++y) {
        std::uint8_t* pixel = rows + y * bytesPerRow;
        for (std::size_t x = 0; x < width; ++x, pixel += 4) {
            const unsigned alpha = pixel[3];
            if (alpha == 255)
                continue;
            for (int c = 0; c < 3; ++c) {
                // colour x alpha / 255, rounded
                const unsigned product = pixel[c] * alpha + 128;
                // Adding product >> 8 makes the shift divide by 255 rather than 256: colour 255 at
                // alpha 254 gives 64898, then 64898 + 253 = 65151, and 254; the plain shift would
                // give 253.
                pixel[c] = static_cast<std::uint8_t>((product + (product >> 8)) >> 8);
            }
        }
    }
}

// Ends past the canvas are cut back, and an empty or reversed range writes nothing.
void Canvas::fillMissing(std::size_t first, std::size_t last, std::size_t left, std::size_t right)
{
    last = std::min(last, height_);
    right = std::min(right, width_);
    if (first < last && left < right)
        fillMissingRows(row(first) + left * 4, bytesPerRow(), right - left, last - first, opaque);
}

const char* missingPartNote(bool opaque)
{
    return opaque ? "; the rest is shown grey" : "; the rest is left transparent";
}

const char* Canvas::missingPartNote() const
{
    return imageio::missingPartNote(opaque);
}

// Run once per row: a second pass would darken translucent pixels again.
void Canvas::premultiply(std::size_t first, std::size_t last)
{
    last = std::min(last, height_);
    if (first < last)
        premultiplyRows(row(first), bytesPerRow(), width_, last - first);
}

CGImageLayout rgbaLayout(std::size_t width, std::size_t height, bool opaque)
{
    CGImageLayout layout;
    layout.width = width;
    layout.height = height;
    layout.bitsPerComponent = 8;
    layout.bitsPerPixel = 32;
    layout.bytesPerRow = width * 4;
    layout.colorSpace = CGColorSpaceCreateDeviceRGB();
    layout.bitmapInfo = opaque ? kCGImageAlphaNoneSkipLast : kCGImageAlphaPremultipliedLast;
    return layout;
}

Ref<CGImage> Canvas::makeImage() &&
{
    CGImageLayout layout = rgbaLayout(width_, height_, opaque);
    // With no rows left, a later fill or premultiply does nothing instead of reaching into the
    // moved buffer.
    width_ = height_ = 0;
    return make<CGImage>(&CGImage::initWithPixels, std::move(layout), std::move(pixels_));
}

}
