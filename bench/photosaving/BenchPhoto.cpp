#include "BenchPhoto.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <stdexcept>

namespace bench {
namespace {

constexpr CGBitmapInfo photoLayout = kCGImageAlphaNoneSkipLast;

Ref<UIImage> imageOf(std::size_t width, std::size_t height, CGPixelBuffer pixels)
{
    CGImageLayout layout{width, height, 8, 32, width * 4, CGColorSpaceCreateDeviceRGB(), photoLayout};
    Ref<CGImage> image = make<CGImage>(&CGImage::initWithPixels, std::move(layout), std::move(pixels));
    if (!image)
        throw std::runtime_error("the photo's pixels make no image");
    return UIImage::imageWithCGImage(image);
}

}

Ref<UIImage> photoFromFile(const std::string& path)
{
    Ref<UIImage> photo = UIImage::imageWithContentsOfFile(path);
    if (!photo)
        throw std::runtime_error(path + ": not a photo the platform reads");
    if (CGImageGetBitmapInfo(photo->CGImage()) != photoLayout)
        throw std::runtime_error(path + ": not an opaque photo");
    return photo;
}

Ref<UIImage> madePhoto(std::size_t width, std::size_t height)
{
    CGPixelBuffer pixels = CGPixelBuffer::allocate(width * height * 4);
    std::mt19937 random(42);
    std::normal_distribution<float> grain(0.0f, 2.5f);
    for (std::size_t y = 0; y < height; ++y)
        for (std::size_t x = 0; x < width; ++x) {
            const float u = float(x) / float(width), v = float(y) / float(height);
            const float light = 0.5f + 0.35f * std::sin(6.0f * u + 2.0f * v) * std::cos(4.0f * v - u);
            std::uint8_t* at = pixels.data() + (y * width + x) * 4;
            const float channel[3] = {light * 220.0f + 20.0f * u, light * 160.0f + 30.0f, light * 90.0f + 40.0f * v};
            for (int c = 0; c < 3; ++c)
                at[c] = static_cast<std::uint8_t>(std::clamp(channel[c] + grain(random), 0.0f, 255.0f));
            at[3] = 255;
        }
    return imageOf(width, height, std::move(pixels));
}

}
