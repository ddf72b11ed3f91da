#include "AllocationPeak.h"
#include "ImageEncoders.h"
#include "PhotoTexels.h"

#include "ImageIO/CGImageSource.h"
#include "UIKit/UIImage.h"

#include <gtest/gtest.h>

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

// A photo from its file drawn over a texture-sized bitmap never has its
// decoded pixels all in memory at once: the most the drawing holds beyond
// the bitmap is a part of them. Decoded ahead, they are all there before
// the drawing, which draws them in place and takes next to nothing more.
// Either way none are held once drawn. Asked for its pixels another way, the
// image decodes them whole, and keeps them.
TEST(DrawingMemory, APhotoDrawnFromItsFileIsNeverWholeInMemory)
{
    constexpr std::size_t width = 1600, height = 3000;
    constexpr std::size_t decodedBytes = width * height * 4;
    for (const char* format : {"JPEG", "PNG"}) {
        SCOPED_TRACE(format);
        const Bytes pixels = photoPixels(width, height, 3);
        PNGOptions options;
        options.compressionLevel = 1;
        const Bytes encoded = std::string(format) == "JPEG" ? encodeJPEG(width, height, pixels)
                                                            : encodePNG(width, height, pixels, options);
        const SavedFile file(encoded);
        for (const bool ahead : {false, true}) {
            SCOPED_TRACE(ahead ? "decoded ahead" : "decoded as drawn");
            Ref<UIImage> photo = UIImage::imageWithContentsOfFile(file.path);
            ASSERT_TRUE(photo);
            const std::size_t before = allocation::held();
            if (ahead)
                photo->CGImage()->decodeAhead(2048, 4096);
            const std::size_t decodedAhead = allocation::held() - before;
            allocation::resetPeak();
            const std::vector<std::uint8_t> texels = drawnInto(photo->CGImage(), 2048, 4096);
            // Beyond the texels themselves and any rows decoded ahead (the
            // file's bytes are held in pages of their own).
            const std::size_t drawing = allocation::peak() - before - texels.capacity() - decodedAhead;
            if (ahead) {
                EXPECT_GE(decodedAhead, decodedBytes);
                EXPECT_LT(drawing, decodedBytes / 16) << drawing << " bytes taken to draw rows decoded ahead";
            } else {
                EXPECT_LT(drawing, decodedBytes / 2) << drawing << " bytes held while drawing";
            }
            EXPECT_LT(allocation::held() - before - texels.capacity(), std::size_t{1} << 16);
        }
        Ref<UIImage> photo = UIImage::imageWithContentsOfFile(file.path);
        ASSERT_TRUE(photo);
        const std::size_t before = allocation::held();

        allocation::resetPeak();
        ASSERT_TRUE(photo->CGImage()->pixels());
        EXPECT_GE(allocation::held() - before, decodedBytes * 9 / 10);
    }
}

}
