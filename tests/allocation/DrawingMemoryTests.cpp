#include "AllocationPeak.h"
#include "ImageEncoders.h"
#include "PhotoTexels.h"

#include "ImageIO/CGImageSource.h"
#include "UIKit/UIImage.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

// The bytes in a file of their own while it lives.
struct SavedFile {
    std::string path = testing::TempDir() + "drawn-photo-" + std::to_string(::getpid());
    explicit SavedFile(const Bytes& bytes)
    {
        FILE* file = std::fopen(path.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }
    ~SavedFile() { std::remove(path.c_str()); }
};

// Signed, since a worker may let go of a few small blocks between the two
// readings and leave the later one just below the earlier.
std::ptrdiff_t bytesBeyond(std::size_t reading, std::size_t base)
{
    return static_cast<std::ptrdiff_t>(reading) - static_cast<std::ptrdiff_t>(base);
}

constexpr std::ptrdiff_t signedBytes(std::size_t bytes) { return static_cast<std::ptrdiff_t>(bytes); }

// A photo from its file drawn over a texture-sized bitmap never has its
// decoded pixels all in memory at once: the most the drawing holds beyond
// the bitmap is a part of them. Drawn ahead, only the drawn pixels are held
// before the drawing, which copies them and takes next to nothing more.
// Either way nothing is held once drawn. Asked for its pixels another way,
// the image decodes them whole, and keeps them (in shared memory).
TEST(DrawingMemory, APhotoDrawnFromItsFileIsNeverWholeInMemory)
{
    constexpr std::size_t width = 1600, height = 3000;
    constexpr std::size_t decodedBytes = width * height * 4;
    constexpr std::size_t textureWidth = 2048, textureHeight = 4096;
    for (const char* format : {"JPEG", "PNG"}) {
        SCOPED_TRACE(format);
        const Bytes pixels = photoPixels(width, height, 3);
        PNGOptions options;
        options.compressionLevel = 1;
        const Bytes encoded = std::string(format) == "JPEG" ? encodeJPEG(width, height, pixels)
                                                            : encodePNG(width, height, pixels, options);
        const SavedFile file(encoded);
        for (const bool ahead : {false, true}) {
            SCOPED_TRACE(ahead ? "drawn ahead" : "decoded as drawn");
            Ref<UIImage> photo = UIImage::imageWithContentsOfFile(file.path);
            ASSERT_TRUE(photo);
            const std::size_t before = allocation::held();
            if (ahead) {
                allocation::resetPeak();
                ASSERT_TRUE(photo->CGImage()->drawAhead(textureWidth, textureHeight, kCGImageAlphaPremultipliedLast));
                // The drawn pixels, and at most the small change a worker still
                // lets go of as the drawing returns.
                constexpr std::ptrdiff_t drawnBytes = textureWidth * textureHeight * 4;
                EXPECT_GE(bytesBeyond(allocation::held(), before), drawnBytes - (1 << 16));
                EXPECT_LT(bytesBeyond(allocation::held(), before), drawnBytes + (1 << 16));
                EXPECT_LT(bytesBeyond(allocation::peak(), allocation::held()), signedBytes(decodedBytes / 2))
                    << "held while drawing ahead beyond the drawn pixels";
            }
            const std::ptrdiff_t drawnAhead = bytesBeyond(allocation::held(), before);
            allocation::resetPeak();
            const std::vector<std::uint8_t> texels = drawnInto(photo->CGImage(), textureWidth, textureHeight);
            // Beyond the texels themselves and any pixels drawn ahead (the
            // file's bytes are held in pages of their own).
            const std::ptrdiff_t drawing =
                bytesBeyond(allocation::peak(), before) - signedBytes(texels.capacity()) - drawnAhead;
            if (ahead)
                EXPECT_LT(drawing, signedBytes(decodedBytes / 16)) << drawing << " bytes taken to copy pixels drawn ahead";
            else
                EXPECT_LT(drawing, signedBytes(decodedBytes / 2)) << drawing << " bytes held while drawing";
            EXPECT_LT(bytesBeyond(allocation::held(), before) - signedBytes(texels.capacity()), 1 << 16);
        }
        Ref<UIImage> photo = UIImage::imageWithContentsOfFile(file.path);
        ASSERT_TRUE(photo);
        const std::size_t before = allocation::held();

        allocation::resetPeak();
        const std::uint8_t* whole = photo->CGImage()->pixels();
        ASSERT_TRUE(whole);
        // In the memory its decoder process wrote them to, not the heap.
        EXPECT_LT(bytesBeyond(allocation::held(), before), signedBytes(decodedBytes / 16));
        EXPECT_EQ(photo->CGImage()->pixels(), whole);
    }
}

}
