/*
 * Builds a CGImage from a buffer that a callback fills, one call per pixel, row by row.
 */
#include "TestImage.h"

#include <algorithm>

Ref<CGImage> testImage(std::size_t width, std::size_t height, std::size_t bitsPerPixel, std::size_t bytesPerRow,
                       Ref<CGColorSpace> space, CGBitmapInfo info, const PixelFill& fill)
{
    const std::size_t bytesPerPixel = bitsPerPixel / 8;
    if (bytesPerRow == 0)
        bytesPerRow = width * bytesPerPixel;
    CGPixelBuffer pixels = CGPixelBuffer::allocate(bytesPerRow * height);
    // Comes before the callback, so that only bytes it leaves alone keep the mark: 3 pixels of 4
    // bytes in rows of 16 leave the last 4 at 0xEE.
    std::fill_n(pixels.data(), pixels.size(), std::uint8_t{0xEE});
    for (std::size_t y = 0; y < height; ++y)
        for (std::size_t x = 0; x < width; ++x)
            fill(pixels.data() + y * bytesPerRow + x * bytesPerPixel, x, y);
    CGImageLayout layout;
    layout.width = width;
    layout.height = height;
    layout.bitsPerPixel = bitsPerPixel;
    layout.bytesPerRow = bytesPerRow;
    layout.colorSpace = std::move(space);
    layout.bitmapInfo = info;
    return make<CGImage>(&CGImage::initWithPixels, std::move(layout), std::move(pixels));
}
