/*
 * Turns an image into the picker's pixel words by drawing it into a bitmap context laid over the
 * thumbnail's own vector.
 */
#include "Photos/Thumbnail.h"

#include "CoreGraphics/CGBitmapContext.h"

namespace photos {

Thumbnail thumbnailOf(CGImageRef image)
{
    Thumbnail thumbnail;
    const std::size_t width = CGImageGetWidth(image);
    const std::size_t height = CGImageGetHeight(image);
    // Checked before the pixels are allocated: with a limit of 512 a side, the vector holds at
    // most 262144 words, or 1 MiB. The image is not scaled here, so callers must bring it down
    // first.
    if (width == 0 || height == 0 || width > 4 * thumbnailSize || height > 4 * thumbnailSize)
        return thumbnail;
    std::vector<std::uint32_t> pixels(width * height, 0);
    // Premultiplied, alpha first, in little-endian words: the drawing library's own layout.
    Ref<CGColorSpace> rgb = CGColorSpaceCreateDeviceRGB();
    Ref<CGContext> context = CGBitmapContextCreate(pixels.data(), width, height, 8, width * 4, rgb,
                                                   kCGImageAlphaPremultipliedFirst | kCGBitmapByteOrder32Little);
    if (!context)
        return thumbnail;
    CGContextDrawImage(context, CGRectMake(0, 0, static_cast<CGFloat>(width), static_cast<CGFloat>(height)), image);
    CGContextRelease(context);
    thumbnail.width = static_cast<int>(width);
    thumbnail.height = static_cast<int>(height);
    thumbnail.pixels = std::move(pixels);
    return thumbnail;
}

}
