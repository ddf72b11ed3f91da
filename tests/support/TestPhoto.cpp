#include "TestPhoto.h"

TestPhoto TestPhoto::make(std::size_t width, std::size_t height, unsigned seed)
{
    const std::size_t bytesPerRow = width * 4;
    CGPixelBuffer buffer = CGPixelBuffer::allocate(bytesPerRow * height);
    TestPhoto photo;
    for (std::size_t y = 0; y < height; ++y)
        for (std::size_t x = 0; x < width; ++x) {
            const RGBA p{std::uint8_t(x * 5 + seed), std::uint8_t(y * 3 + seed * 7), std::uint8_t((x ^ y) + seed * 13),
                         255};
            std::uint8_t* at = buffer.data() + y * bytesPerRow + x * 4;
            at[0] = p.b, at[1] = p.g, at[2] = p.r, at[3] = std::uint8_t(seed);
            photo.pixels.push_back(p);
        }
    CGImageLayout layout{width,
                         height,
                         8,
                         32,
                         bytesPerRow,
                         CGColorSpaceCreateDeviceRGB(),
                         kCGImageAlphaNoneSkipFirst | kCGBitmapByteOrder32Little};
    Ref<CGImage> image = ::make<CGImage>(&CGImage::initWithPixels, std::move(layout), std::move(buffer));
    photo.image = UIImage::imageWithCGImage(image);
    return photo;
}
