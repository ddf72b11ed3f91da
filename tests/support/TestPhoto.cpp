/*
 * Fills an image and the list of its expected pixels in one pass, so that a test can compare what
 * it reads back with what went in. Both makers share this fill and differ only in the grain.
 */
#include "TestPhoto.h"

#include "TestImage.h"

#include <cstdint>

namespace {

TestPhoto madePhoto(std::size_t width, std::size_t height, unsigned seed, bool grainy)
{
    TestPhoto photo;
    // Sized beforehand, as the fill stores by index.
    photo.pixels.resize(width * height);
    Ref<CGImage> image = testImage(width, height, 32, 0, CGColorSpaceCreateDeviceRGB(),
                                   kCGImageAlphaNoneSkipFirst | kCGBitmapByteOrder32Little,
                                   [&](std::uint8_t* at, std::size_t x, std::size_t y) {
                                       // A hash of the place, as the grain.
                                       const std::uint32_t grain =
                                           grainy ? static_cast<std::uint32_t>((x * 73856093u) ^ (y * 19349663u)) * 2654435761u : 0;
                                       // Each sum wraps to a byte: without grain and with seed 0,
                                       // x = 60 gives red 300 - 256 = 44.
                                       const RGBA p{std::uint8_t(x * 5 + seed + (grain >> 24)),
                                                    std::uint8_t(y * 3 + seed * 7 + (grain >> 16)),
                                                    std::uint8_t((x ^ y) + seed * 13 + (grain >> 8)), 255};
                                       // The fourth byte holds the seed while the expected alpha
                                       // stays 255, so a reader must ignore it.
                                       at[0] = p.b, at[1] = p.g, at[2] = p.r, at[3] = std::uint8_t(seed);
                                       photo.pixels[y * width + x] = p;
                                   });
    photo.image = UIImage::imageWithCGImage(image);
    return photo;
}

}

TestPhoto TestPhoto::make(std::size_t width, std::size_t height, unsigned seed)
{
    return madePhoto(width, height, seed, false);
}

TestPhoto TestPhoto::makeGrainy(std::size_t width, std::size_t height, unsigned seed)
{
    return madePhoto(width, height, seed, true);
}
