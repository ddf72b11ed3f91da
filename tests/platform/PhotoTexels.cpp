/*
 * Builds repeatable photo-like pixels by plain arithmetic and draws images into tightly packed
 * RGBA memory whose bytes tests can compare. Neither function keeps state between calls.
 */
#include "PhotoTexels.h"

#include "CoreGraphics/CGBitmapContext.h"

#include <cmath>

Bytes photoPixels(std::size_t width, std::size_t height, int components)
{
    Bytes pixels(width * height * components);
    std::uint32_t grain = 12345;
    for (std::size_t y = 0; y < height; ++y)
        for (std::size_t x = 0; x < width; ++x) {
            // Unsigned arithmetic wraps at 32 bits, and the fixed seed gives the same grain on
            // each run. The low bits of such a generator repeat soon, so the grain is taken from
            // bit 16 up.
            grain = grain * 1103515245 + 12345;
            const int fine = static_cast<int>((grain >> 16) % 24);
            std::uint8_t* p = &pixels[(y * width + x) * components];
            p[0] = static_cast<std::uint8_t>((x * 255 / width + fine) % 256);
            if (components < 3)
                continue;   // grey: one byte a pixel
            p[1] = static_cast<std::uint8_t>((y * 255 / height + fine / 2) % 256);
            p[2] = static_cast<std::uint8_t>(128 + 100 * std::sin(static_cast<double>(x + y) / 17.0));
            if (components == 4)
                p[3] = static_cast<std::uint8_t>((x * 3 + y) % 256);
        }
    return pixels;
}

std::vector<std::uint8_t> drawnInto(CGImage* image, std::size_t width, std::size_t height)
{
    std::vector<std::uint8_t> texels(width * height * 4, 0);
    // The context draws straight into the vector's memory, so the vector must not be resized
    // before drawing ends.
    Ref<CGContext> context = CGBitmapContextCreate(texels.data(), width, height, 8, width * 4,
                                                   CGColorSpaceCreateDeviceRGB(), kCGImageAlphaPremultipliedLast);
    CGContextDrawImage(context, CGRectMake(0, 0, static_cast<CGFloat>(width), static_cast<CGFloat>(height)), image);
    return texels;
}
