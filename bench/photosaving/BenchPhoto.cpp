/*
 * Supplies the opaque photo to be saved, decoded from a file or painted row by row in memory. Both
 * ways end in photoLayout: painted pixels are labelled with it, and a decoded image with any other
 * bitmap info is refused.
 */
#include "BenchPhoto.h"

#include "PhotoScene.h"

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
    PhotoScene scene(width, height);
    // Rows are packed at the width * 4 bytes that imageOf declares: 4000 pixels make 16,000 bytes,
    // so row 2 starts at 32,000.
    for (std::size_t y = 0; y < height; ++y)
        scene.paintRow(pixels.data() + y * width * 4, 4);
    return imageOf(width, height, std::move(pixels));
}

}
