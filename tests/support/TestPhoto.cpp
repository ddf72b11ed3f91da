/*
 * Makes a photo from a computed pattern and records each pixel as RGBA in the same callback, so
 * that image and expected values agree.
 */
#include "TestPhoto.h"

#include "TestImage.h"

TestPhoto TestPhoto::make(std::size_t width, std::size_t height, unsigned seed)
{
    TestPhoto photo;
    photo.pixels.resize(width * height);
    Ref<CGImage> image = testImage(width, height, 32, 0, CGColorSpaceCreateDeviceRGB(),
                                   kCGImageAlphaNoneSkipFirst | kCGBitmapByteOrder32Little,
                                   [&](std::uint8_t* at, std::size_t x, std::size_t y) {
                                       // The casts wrap at 256: x = 60 with seed 0 gives red 300 -
                                       // 256 = 44.
                                       const RGBA p{std::uint8_t(x * 5 + seed), std::uint8_t(y * 3 + seed * 7),
                                                    std::uint8_t((x ^ y) + seed * 13), 255};
                                       // The unused byte holds the seed, not 255, so reading it as
                                       // alpha would show.
                                       at[0] = p.b, at[1] = p.g, at[2] = p.r, at[3] = std::uint8_t(seed);
                                       photo.pixels[y * width + x] = p;
                                   });
    photo.image = UIImage::imageWithCGImage(image);
    return photo;
}
