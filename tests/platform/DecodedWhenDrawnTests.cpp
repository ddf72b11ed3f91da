#include "ImageTestSupport.h"
#include "PhotoTexels.h"

#include "Foundation/NSData.h"
#include "LogCapture.h"
#include "UIKit/UIImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <string>

namespace {

struct DrawnCase {
    const char* name;
    std::function<Bytes()> file;
    bool streamed;   // drawn from a stream of rows, not decoded whole
};

void PrintTo(const DrawnCase& c, std::ostream* os)
{
    *os << c.name;
}

// Tall enough for several slabs of streamed rows.
constexpr std::size_t wide = 600, tall = 2300;

Bytes jpeg(std::size_t width, std::size_t height, JPEGOptions options = {})
{
    return encodeJPEG(width, height, photoPixels(width, height, options.components == 1 ? 1 : 3), options);
}

Bytes png(int colorType, bool interlaced = false, Bytes exif = {}, Bytes iccProfile = {})
{
    PNGOptions options;
    options.colorType = colorType;
    options.interlaced = interlaced;
    options.compressionLevel = 1;
    options.exif = std::move(exif);
    options.iccProfile = std::move(iccProfile);
    return encodePNG(wide, tall, photoPixels(wide, tall, colorType == 6 ? 4 : 3), options);
}

// A looping GIF: its first image alone, which covers the left half of the
// screen, is its first frame; the second would cover the rest.
Bytes loopingGIF()
{
    const auto image = [](int left, int width) {
        GIFFrame frame;
        frame.left = left;
        frame.width = width;
        frame.height = 300;
        for (int i = 0; i < width * frame.height; ++i)
            frame.indices.push_back(std::uint8_t(i * 7 / 5 % 4));
        return frame;
    };
    std::vector<GIFFrame> frames{image(0, int(wide) / 2), image(0, int(wide))};
    frames[0].loopsBefore = 0;
    return encodeGIF(int(wide), 300, {{200, 30, 30}, {30, 200, 30}, {30, 30, 200}, {220, 220, 220}}, frames);
}

// EXIF's TIFF structure, as a PNG's eXIf chunk holds it.
Bytes tiffOrientation(int orientation)
{
    const Bytes block = exifBlock(orientation);
    return Bytes(block.begin() + 6, block.end());
}

const DrawnCase drawnCases[] = {
    {"JPEG", [] { return jpeg(wide, tall); }, true},
    {"grey JPEG", [] { return jpeg(wide, tall, JPEGOptions{.components = 1}); }, true},
    {"CMYK JPEG", [] {
         const Bytes inks = photoPixels(wide, tall, 4);
         return encodeJPEG(wide, tall, inks, JPEGOptions{.components = 4});
     }, true},
    {"JPEG turned by its EXIF", [] { return jpeg(wide, tall, JPEGOptions{.app1 = exifBlock(6)}); }, false},
    {"progressive JPEG", [] { return jpeg(wide, tall, JPEGOptions{.progressive = true}); }, false},
    {"JPEG with a colour profile", [] { return jpeg(wide, tall, JPEGOptions{.iccProfile = colordProfile("AdobeRGB1998")}); },
     true},
    {"PNG", [] { return png(2); }, true},
    {"PNG with alpha", [] { return png(6); }, true},
    {"PNG with alpha and a colour profile", [] { return png(6, false, {}, colordProfile("ProPhotoRGB")); }, true},
    {"interlaced PNG", [] { return png(2, true); }, false},
    {"PNG turned by its EXIF", [] { return png(2, false, tiffOrientation(3)); }, false},
    {"WebP", [] { return encodeWebP(wide, 300, photoPixels(wide, 300, 4), false); }, false},
    {"HEIC", [] { return encodeHEIC(wide, 300, photoPixels(wide, 300, 3), false, 8); }, false},
    {"looping GIF", loopingGIF, false},
};

class DecodedWhenDrawn : public testing::TestWithParam<DrawnCase> {};

// Drawn from its stream of rows, an image gives the pixels its whole decode
// gives drawn, enlarged and shrunk; where the stream is decoded reduced
// (a destination at most half the size) the pixels stay close. Asked for its
// pixels afterwards, it decodes them whole.
TEST_P(DecodedWhenDrawn, DrawsThePixelsOfItsWholeDecode)
{
    const Bytes file = GetParam().file();
    if (file.empty())
        GTEST_SKIP() << "no encoder for it here";
    const TemporaryFile saved(file);
    std::string failure;
    Ref<CGImageSource> source = CGImageSourceCreateWithFile(saved.path(), &failure);
    ASSERT_TRUE(source) << failure;
    Ref<CGImage> lazy = source->createImageDecodedWhenDrawn(failure);
    ASSERT_TRUE(lazy) << failure;
    Ref<CGImage> whole = decodeWhole(file, &failure);
    ASSERT_TRUE(whole) << failure;
    ASSERT_EQ(CGImageGetWidth(lazy), CGImageGetWidth(whole));
    ASSERT_EQ(CGImageGetHeight(lazy), CGImageGetHeight(whole));
    ASSERT_EQ(CGImageGetBitmapInfo(lazy), CGImageGetBitmapInfo(whole));
    EXPECT_EQ(lazy->streamRows(CGImageGetWidth(lazy), CGImageGetHeight(lazy)) != nullptr, GetParam().streamed);

    const std::size_t width = CGImageGetWidth(whole), height = CGImageGetHeight(whole);
    const struct {
        double scale;
        int tolerance;   // on average, a component
    } scales[] = {{1.7, 0}, {1.0, 0}, {0.7, 0}, {0.3, 3}};
    for (const auto& [scale, tolerance] : scales) {
        SCOPED_TRACE(scale);
        const auto side = [scale = scale](std::size_t length) {
            return std::max<std::size_t>(1, static_cast<std::size_t>(static_cast<double>(length) * scale));
        };
        const std::vector<std::uint8_t> streamed = drawnInto(lazy, side(width), side(height));
        const std::vector<std::uint8_t> expected = drawnInto(whole, side(width), side(height));
        // Drawn ahead for this destination, or for another (whose pixels this
        // drawing cannot use), it draws what it draws streamed.
        const std::pair<std::size_t, std::size_t> aheadSides[] = {{side(width), side(height)}, {width + 1, height}};
        for (const auto& [aheadWidth, aheadHeight] : aheadSides) {
            Ref<CGImage> ahead = source->createImageDecodedWhenDrawn(failure);
            ASSERT_TRUE(ahead) << failure;
            ASSERT_TRUE(ahead->drawAhead(aheadWidth, aheadHeight, kCGImageAlphaPremultipliedLast));
            EXPECT_TRUE(drawnInto(ahead, side(width), side(height)) == streamed)
                << "drawn ahead for " << aheadWidth << " x " << aheadHeight;
        }
        if (tolerance == 0) {
            EXPECT_TRUE(streamed == expected);
            continue;
        }
        double difference = 0;
        for (std::size_t i = 0; i < streamed.size(); ++i)
            difference += std::abs(streamed[i] - expected[i]);
        EXPECT_LE(difference / static_cast<double>(streamed.size()), tolerance);
    }
    ASSERT_TRUE(lazy->pixels());
    EXPECT_EQ(std::memcmp(lazy->pixels(), whole->pixels(), height * CGImageGetBytesPerRow(whole)), 0);

    // Drawn ahead, its drawing over that destination decodes nothing: the
    // same bytes, had without the file; the next decodes again, and finds
    // the file gone.
    std::optional<TemporaryFile> going(std::in_place, file);
    Ref<CGImageSource> goingSource = CGImageSourceCreateWithFile(going->path(), &failure);
    ASSERT_TRUE(goingSource) << failure;
    Ref<CGImage> ahead = goingSource->createImageDecodedWhenDrawn(failure);
    ASSERT_TRUE(ahead) << failure;
    ASSERT_TRUE(ahead->drawAhead(width, height, kCGImageAlphaPremultipliedLast));
    going.reset();
    EXPECT_TRUE(drawnInto(ahead, width, height) == drawnInto(whole, width, height));
    if (GetParam().streamed) {
        LogCapture log;
        EXPECT_TRUE(drawnInto(ahead, width, height) == std::vector<std::uint8_t>(width * height * 4, 0));
        EXPECT_EQ(log.messages().size(), 1u);
    }
}

INSTANTIATE_TEST_SUITE_P(EachFormat, DecodedWhenDrawn, testing::ValuesIn(drawnCases),
                         [](const auto& info) { return testNameOf(info.param.name); });

// An image made from a file that is then rewritten in place with OTHER draws
// nothing, and says once that its file changed.
void expectNotDrawnOnceRewritten(const Bytes& original, const Bytes& other)
{
    const TemporaryFile changing(original);
    Ref<UIImage> changed = UIImage::imageWithContentsOfFile(changing.path());
    ASSERT_TRUE(changed);
    FILE* rewritten = std::fopen(changing.path().c_str(), "wb");
    ASSERT_TRUE(rewritten);
    std::fwrite(other.data(), 1, other.size(), rewritten);
    std::fclose(rewritten);
    LogCapture log;
    const std::vector<std::uint8_t> drawn = drawnInto(changed->CGImage(), 64, 64);
    EXPECT_TRUE(std::all_of(drawn.begin(), drawn.end(), [](std::uint8_t byte) { return byte == 0; }));
    ASSERT_EQ(log.messages().size(), 1u) << log.text();
    EXPECT_NE(log.messages()[0].find("changed since it was opened"), std::string::npos) << log.text();
}

// A file that breaks off part-way is drawn with the rest grey and said once,
// when it is drawn; a file that changed since it was opened is not drawn,
// and says so.
TEST(DecodedWhenDrawnFaults, ABrokenFileSaysSoOnceWhenDrawnAndAChangedOneIsNotDrawn)
{
    const Bytes file = jpeg(wide, tall);
    TemporaryFile half(Bytes(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(file.size() / 2)));
    Ref<UIImage> image = UIImage::imageWithContentsOfFile(half.path());
    ASSERT_TRUE(image);
    {
        LogCapture log;
        const std::vector<std::uint8_t> drawn = drawnInto(image->CGImage(), wide, tall);
        ASSERT_EQ(log.messages().size(), 1u) << log.text();
        EXPECT_NE(log.messages()[0].find("the rest is shown grey"), std::string::npos) << log.text();
        const std::uint8_t* last = &drawn[drawn.size() - 4];
        EXPECT_EQ(std::vector<int>(last, last + 4), (std::vector<int>{128, 128, 128, 255}));
    }

    expectNotDrawnOnceRewritten(file, jpeg(wide / 2, tall));
}

// Replaced by another photo of the same sides and kind, the file still holds
// another image than the one opened: it is not drawn as the new photo.
TEST(DecodedWhenDrawnFaults, AFileRewrittenWithAPhotoOfTheSameSidesIsNotDrawn)
{
    Bytes inverted = photoPixels(wide, tall, 3);
    for (std::uint8_t& byte : inverted)
        byte = static_cast<std::uint8_t>(255 - byte);
    expectNotDrawnOnceRewritten(jpeg(wide, tall), encodeJPEG(wide, tall, inverted, {}));
}

}
