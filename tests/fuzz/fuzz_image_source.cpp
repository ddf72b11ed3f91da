// Any bytes through an image source: its properties, the whole image, a
// thumbnail, and the image decoded when drawn, streamed into bitmaps small
// and as large as it is (up to a bound). Nothing may crash, read out of bounds or allocate without bound.

#include "CoreGraphics/CGBitmapContext.h"
#include "Foundation/NSData.h"
#include "ImageIO/CGImageSource.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>
#include <string>

namespace {

// Reads every pixel, so that a short buffer shows up under the sanitiser.
unsigned touch(CGImage* image)
{
    unsigned sum = 0;
    if (!image)
        return sum;
    const std::size_t rowBytes = CGImageGetWidth(image) * CGImageGetBitsPerPixel(image) / 8;
    for (std::size_t y = 0; y < CGImageGetHeight(image); ++y)
        for (std::size_t x = 0; x < rowBytes; ++x)
            sum += image->row(y)[x];
    return sum;
}

}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Ref<CGImageSource> source = CGImageSourceCreateWithData(NSData::dataWithBytes(data, size));
    if (!source)
        return 0;
    // Below the real limit every path is the same, and each run stays quick.
    source->setMaxPixels(std::uint64_t{1} << 22);
    imageio::Properties properties;
    std::string failure;
    std::string warning;
    const bool known = source->properties(properties, failure);
    Ref<CGImage> image = source->createImage(failure, &warning);
    if (known && image && (CGImageGetWidth(image) != properties.width || CGImageGetHeight(image) != properties.height))
        __builtin_trap();   // the header and the pixels disagree on the size
    volatile unsigned sum = touch(image);
    sum = sum + touch(source->createThumbnail(64, failure, &warning));
    if (Ref<CGImage> lazy = source->createImageDecodedWhenDrawn(failure, &warning)) {
        for (const std::size_t limit : {std::size_t{16}, std::size_t{300}}) {
            const std::size_t width = std::min(CGImageGetWidth(lazy), limit);
            const std::size_t height = std::min(CGImageGetHeight(lazy), limit);
            std::vector<std::uint32_t> texels(width * height);
            Ref<CGContext> context = CGBitmapContextCreate(texels.data(), width, height, 8, width * 4,
                                                           CGColorSpaceCreateDeviceRGB(), kCGImageAlphaPremultipliedLast);
            // The larger drawing is drawn ahead first, and then copied.
            if (limit > 16)
                lazy->drawAhead(width, height, kCGImageAlphaPremultipliedLast);
            CGContextDrawImage(context, CGRectMake(0, 0, CGFloat(width), CGFloat(height)), lazy);
            for (std::uint32_t texel : texels)
                sum = sum + texel;
        }
    }
    return 0;
}
