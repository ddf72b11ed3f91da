/*
 * Turns encoded image bytes into decoded images and checks their pixels. Decoding starts at
 * sourceOf, which wraps the bytes for an image source; decodeWhole and decodeThumbnail ask that
 * source for a picture, and of the two only decodeThumbnail records a test failure itself when
 * none comes back. expectQuadrants samples a decoded image through pixelAt, which counts on four
 * bytes a pixel.
 */
#include "ImageTestSupport.h"

#include "Foundation/NSData.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

Ref<CGImageSource> sourceOf(const Bytes& file) { return CGImageSourceCreateWithData(NSData::dataWithBytes(file)); }

TemporaryFile::TemporaryFile(const Bytes& bytes)
{
    // The process id keeps test programs running side by side apart, and the count keeps the files
    // of one program apart: image-PID-0, then image-PID-1.
    static int count = 0;
    path_ = testing::TempDir() + "image-" + std::to_string(::getpid()) + "-" + std::to_string(count++);
    if (std::FILE* file = std::fopen(path_.c_str(), "wb")) {
        // An empty vector's data() may be null, so nothing is written and the file stays empty.
        if (!bytes.empty())
            std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }
}

TemporaryFile::~TemporaryFile() { std::remove(path_.c_str()); }

Ref<CGImage> decodeWhole(const Bytes& file, std::string* failure, std::string* warning)
{
    std::string reason;
    Ref<CGImage> image = sourceOf(file)->createImage(reason, warning);
    if (failure)
        *failure = reason;
    return image;
}

Ref<CGImage> decodeThumbnail(const Bytes& file, std::size_t maxPixelSize)
{
    std::string failure;
    Ref<CGImage> image = sourceOf(file)->createThumbnail(maxPixelSize, failure);
    EXPECT_TRUE(image) << failure;
    return image;
}

std::string testNameOf(const std::string& caseName)
{
    std::string name;
    // Google Test allows no spaces or punctuation but '_' in a parameterized test's name: "RGB
    // 8-bit" becomes "RGB8bit". Case names must still differ after this.
    for (char c : caseName)
        if (std::isalnum(static_cast<unsigned char>(c)))
            name += c;
    return name;
}

Colour pixelAt(CGImage* image, std::size_t x, std::size_t y)
{
    const std::uint8_t* pixel = image->row(y) + x * 4;
    Colour colour{pixel[0], pixel[1], pixel[2], pixel[3]};
    // The fourth byte of RGBX is padding with no set value, so it reads as opaque here.
    if (CGImageGetAlphaInfo(image) == kCGImageAlphaNoneSkipLast)
        colour[3] = 255;
    return colour;
}

namespace {

std::string text(const Colour& colour)
{
    return "(" + std::to_string(colour[0]) + ", " + std::to_string(colour[1]) + ", " + std::to_string(colour[2]) +
           ", " + std::to_string(colour[3]) + ")";
}

}

void expectQuadrants(CGImage* image, const Quadrants& expected, int tolerance)
{
    ASSERT_TRUE(image);
    const std::size_t width = CGImageGetWidth(image);
    const std::size_t height = CGImageGetHeight(image);
    // pixelAt steps four bytes a pixel, so another depth has to stop the check here.
    ASSERT_EQ(CGImageGetBitsPerPixel(image), 32u);
    for (std::size_t qy = 0; qy < 2; ++qy)
        for (std::size_t qx = 0; qx < 2; ++qx) {
            // A quadrant's middle: for width 8, x is 2, then 2 + 1 * 8 / 2 = 6.
            const std::size_t x = width / 4 + qx * width / 2;
            const std::size_t y = height / 4 + qy * height / 2;
            const Colour want = expected.at(x, y, width, height);
            const Colour got = pixelAt(image, x, y);
            bool close = true;
            for (int c = 0; c < 4; ++c)
                close = close && std::abs(int(got[c]) - int(want[c])) <= tolerance;
            EXPECT_TRUE(close) << "at (" << x << ", " << y << "): " << text(got) << ", expected " << text(want);
        }
}

Bytes colordProfile(const std::string& name)
{
    Bytes bytes;
    if (std::FILE* file = std::fopen(("/usr/share/color/icc/colord/" + name + ".icc").c_str(), "rb")) {
        std::uint8_t chunk[4096];
        for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, file)) > 0;)
            bytes.insert(bytes.end(), chunk, chunk + got);
        std::fclose(file);
    }
    return bytes;
}
