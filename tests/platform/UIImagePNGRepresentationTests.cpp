/*
 * Encodes images with UIImagePNGRepresentation, reads the result back with decodePNG and compares
 * size, colour type and straight RGBA pixels. Small images in many memory layouts come from a
 * table: imageOf lays out the bytes, and roundTrip encodes and decodes them. Further tests look at
 * the bytes themselves, which must be the same from one call to the next and must hold no chunks
 * beyond those the pixels need. The last group opens photos from files and compares the encoding
 * of streamed rows with that of a whole decode, which needs two separate images because asking for
 * the pixels ends the streaming.
 */
#include "Foundation/NSData.h"
#include "UIKit/UIImage.h"

#include "ImageEncoders.h"
#include "PNGDecoding.h"
#include "PhotoTexels.h"
#include "TestImage.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <string>

namespace {

// The colour spaces the cases use; colorSpace turns each into a Core Graphics one.
enum class Space { RGB, Grey, Indexed };

// A palette of three colours.
const std::uint8_t paletteTable[] = {255, 0, 0, 0, 128, 255, 7, 8, 9};

Ref<CGColorSpace> colorSpace(Space space)
{
    switch (space) {
    case Space::RGB:
        return CGColorSpaceCreateDeviceRGB();
    case Space::Grey:
        return CGColorSpaceCreateDeviceGray();
    case Space::Indexed:
        // The 2 is the highest valid index, not the number of colours: indices 0 to 2 with three
        // bytes each account for the table's nine bytes.
        return CGColorSpaceCreateIndexed(CGColorSpaceCreateDeviceRGB(), 2, paletteTable);
    }
    return nullptr;
}

// Rows of pixels, each row followed by padding the encoder must not read.
Ref<UIImage> imageOf(Space space, std::size_t bitsPerPixel, CGBitmapInfo info, std::size_t width,
                     const std::vector<Bytes>& rows)
{
    const std::size_t bytesPerPixel = bitsPerPixel / 8;
    // Three bytes are added to each row, so a row of two 32-bit pixels takes 11 bytes and not 8.
    // An encoder that worked out the stride from the width would slip by three bytes with every
    // row.
    Ref<CGImage> image = testImage(width, rows.size(), bitsPerPixel, width * bytesPerPixel + 3, colorSpace(space),
                                   info, [&](std::uint8_t* pixel, std::size_t x, std::size_t y) {
                                       // Copies the pixel as it lies in memory, with no
                                       // reordering, so each entry of `rows` must hold at least
                                       // width x bytesPerPixel bytes.
                                       std::memcpy(pixel, rows[y].data() + x * bytesPerPixel, bytesPerPixel);
                                   });
    return image ? UIImage::imageWithCGImage(image) : nullptr;
}

// Encodes and decodes in one step. Failures are recorded with EXPECT and an empty DecodedPNG is
// returned, so the caller's comparisons go on and fail as well, without touching a null pointer.
DecodedPNG roundTrip(UIImage* image)
{
    Ref<NSData> data = UIImagePNGRepresentation(image);
    EXPECT_NE(data, nullptr);
    if (!data)
        return {};
    std::optional<DecodedPNG> decoded = decodePNG(data->bytes(), data->length());
    EXPECT_TRUE(decoded);
    return decoded.value_or(DecodedPNG{});
}

// Straight colours with their premultiplied forms, chosen so that both are
// exact: 51 and 85 divide 255.
//   A (200, 100, 50) at alpha 51  ->  premultiplied (40, 20, 10)
//   B (255, 0, 15) opaque
//   C (30, 60, 90) at alpha 85    ->  premultiplied (10, 20, 30)
//   D transparent
constexpr RGBA A{200, 100, 50, 51}, B{255, 0, 15, 255}, C{30, 60, 90, 85}, D{0, 0, 0, 0};
// Row by row from the top: A and B are the first row of a 2 x 2 image, C and D the second.
const std::vector<RGBA> abcd{A, B, C, D};
// The same without alpha.
constexpr RGBA Ao{200, 100, 50, 255}, Co{30, 60, 90, 255}, Do{0, 0, 0, 255};
// What is expected when the layout has no alpha or when its alpha is 255 throughout; D turns from
// transparent into opaque black.
const std::vector<RGBA> abcdOpaque{Ao, B, Co, Do};

// One memory layout with the pixels and the PNG colour type that must come of it.
struct LayoutCase {
    const char* name;
    Space space;
    std::size_t bitsPerPixel;
    // Says where the alpha lies, whether the colours are multiplied by it, and in which order the
    // bytes of a 32-bit pixel are stored.
    CGBitmapInfo info;
    std::vector<Bytes> rows;   // two pixels a row, as they lie in memory
    // Straight RGBA, top row first, whatever the layout in memory; grey is repeated in all three
    // colours.
    std::vector<RGBA> expected;
    int colorType;   // of the file
};

// Little-endian layouts store the four bytes of a pixel in reverse, so premultiplied A, which is
// 40 20 10 51 as RGBA, lies as 51 10 20 40. The skipped bytes hold 1 to 4 so that taking one for
// alpha would show. Undoing the multiplication can overshoot: 200 x 255 / 100 = 510 must stop at
// 255. Alpha that is 255 everywhere is left out of the file. Indices 3 and 200 lie past the three
// colours and must read as black. The first entry is also used by number further down, so it has
// to stay first.
const LayoutCase layoutCases[] = {
    {"RGBAStraight", Space::RGB, 32, kCGImageAlphaLast,
     {{200, 100, 50, 51, 255, 0, 15, 255}, {30, 60, 90, 85, 0, 0, 0, 0}}, abcd, PNG_COLOR_TYPE_RGB_ALPHA},
    {"RGBAPremultiplied", Space::RGB, 32, kCGImageAlphaPremultipliedLast,
     {{40, 20, 10, 51, 255, 0, 15, 255}, {10, 20, 30, 85, 0, 0, 0, 0}}, abcd, PNG_COLOR_TYPE_RGB_ALPHA},
    {"RGBAPremultipliedBig32", Space::RGB, 32, kCGImageAlphaPremultipliedLast | kCGBitmapByteOrder32Big,
     {{40, 20, 10, 51, 255, 0, 15, 255}, {10, 20, 30, 85, 0, 0, 0, 0}}, abcd, PNG_COLOR_TYPE_RGB_ALPHA},
    {"ABGRPremultipliedLittle32", Space::RGB, 32, kCGImageAlphaPremultipliedLast | kCGBitmapByteOrder32Little,
     {{51, 10, 20, 40, 255, 15, 0, 255}, {85, 30, 20, 10, 0, 0, 0, 0}}, abcd, PNG_COLOR_TYPE_RGB_ALPHA},
    {"ARGBStraight", Space::RGB, 32, kCGImageAlphaFirst,
     {{51, 200, 100, 50, 255, 255, 0, 15}, {85, 30, 60, 90, 0, 0, 0, 0}}, abcd, PNG_COLOR_TYPE_RGB_ALPHA},
    {"BGRAPremultipliedLittle32", Space::RGB, 32, kCGImageAlphaPremultipliedFirst | kCGBitmapByteOrder32Little,
     {{10, 20, 40, 51, 15, 0, 255, 255}, {30, 20, 10, 85, 0, 0, 0, 0}}, abcd, PNG_COLOR_TYPE_RGB_ALPHA},
    {"BGRAStraightLittle32", Space::RGB, 32, kCGImageAlphaFirst | kCGBitmapByteOrder32Little,
     {{50, 100, 200, 51, 15, 0, 255, 255}, {90, 60, 30, 85, 0, 0, 0, 0}}, abcd, PNG_COLOR_TYPE_RGB_ALPHA},
    {"RGBXSkipsTheFourthByte", Space::RGB, 32, kCGImageAlphaNoneSkipLast,
     {{200, 100, 50, 1, 255, 0, 15, 2}, {30, 60, 90, 3, 0, 0, 0, 4}}, abcdOpaque, PNG_COLOR_TYPE_RGB},
    {"XRGBSkipsTheFirstByte", Space::RGB, 32, kCGImageAlphaNoneSkipFirst,
     {{1, 200, 100, 50, 2, 255, 0, 15}, {3, 30, 60, 90, 4, 0, 0, 0}}, abcdOpaque, PNG_COLOR_TYPE_RGB},
    {"BGRXLittle32", Space::RGB, 32, kCGImageAlphaNoneSkipFirst | kCGBitmapByteOrder32Little,
     {{50, 100, 200, 1, 15, 0, 255, 2}, {90, 60, 30, 3, 0, 0, 0, 4}}, abcdOpaque, PNG_COLOR_TYPE_RGB},
    {"OpaqueAlphaIsDropped", Space::RGB, 32, kCGImageAlphaPremultipliedFirst | kCGBitmapByteOrder32Little,
     {{50, 100, 200, 255, 15, 0, 255, 255}, {90, 60, 30, 255, 0, 0, 0, 255}}, abcdOpaque, PNG_COLOR_TYPE_RGB},
    {"PremultipliedColourBeyondAlphaSaturates", Space::RGB, 32, kCGImageAlphaPremultipliedLast,
     {{200, 0, 0, 100, 0, 0, 0, 255}, {0, 0, 0, 255, 0, 0, 0, 255}},
     {{255, 0, 0, 100}, {0, 0, 0, 255}, {0, 0, 0, 255}, {0, 0, 0, 255}}, PNG_COLOR_TYPE_RGB_ALPHA},
    {"Grey", Space::Grey, 8, kCGImageAlphaNone, {{0, 77}, {200, 255}},
     {{0, 0, 0, 255}, {77, 77, 77, 255}, {200, 200, 200, 255}, {255, 255, 255, 255}}, PNG_COLOR_TYPE_GRAY},
    {"GreyAlphaStraight", Space::Grey, 16, kCGImageAlphaLast, {{200, 51, 30, 85}, {9, 255, 0, 0}},
     {{200, 200, 200, 51}, {30, 30, 30, 85}, {9, 9, 9, 255}, {0, 0, 0, 0}}, PNG_COLOR_TYPE_GRAY_ALPHA},
    {"GreyAlphaPremultiplied", Space::Grey, 16, kCGImageAlphaPremultipliedLast, {{40, 51, 10, 85}, {9, 255, 0, 0}},
     {{200, 200, 200, 51}, {30, 30, 30, 85}, {9, 9, 9, 255}, {0, 0, 0, 0}}, PNG_COLOR_TYPE_GRAY_ALPHA},
    {"GreyAlphaOpaqueIsGrey", Space::Grey, 16, kCGImageAlphaLast, {{1, 255, 2, 255}, {3, 255, 4, 255}},
     {{1, 1, 1, 255}, {2, 2, 2, 255}, {3, 3, 3, 255}, {4, 4, 4, 255}}, PNG_COLOR_TYPE_GRAY},
    {"Indexed", Space::Indexed, 8, kCGImageAlphaNone, {{0, 1}, {2, 0}},
     {{255, 0, 0, 255}, {0, 128, 255, 255}, {7, 8, 9, 255}, {255, 0, 0, 255}}, PNG_COLOR_TYPE_PALETTE},
    {"IndexPastThePaletteIsBlack", Space::Indexed, 8, kCGImageAlphaNone, {{0, 200}, {2, 3}},
     {{255, 0, 0, 255}, {0, 0, 0, 255}, {7, 8, 9, 255}, {0, 0, 0, 255}}, PNG_COLOR_TYPE_PALETTE},
};

// GoogleTest finds this by the argument's type and prints the case's name in a failure instead of
// the raw bytes of the struct.
void PrintTo(const LayoutCase& c, std::ostream* os)
{
    *os << c.name;
}

class PNGRoundTrip : public testing::TestWithParam<LayoutCase> {};

TEST_P(PNGRoundTrip, DecodesToTheImagesStraightPixels)
{
    const LayoutCase& c = GetParam();
    // The width is 2 because the rows in the table hold two pixels each; the height follows from
    // the number of rows.
    Ref<UIImage> image = imageOf(c.space, c.bitsPerPixel, c.info, 2, c.rows);
    ASSERT_NE(image, nullptr);
    const DecodedPNG decoded = roundTrip(image);
    EXPECT_EQ(decoded.width, 2);
    EXPECT_EQ(decoded.height, 2);
    // The colour type depends on the pixels as well as on the layout: the same BGRA layout gives a
    // file with alpha or without, according to whether a pixel is less than opaque.
    EXPECT_EQ(decoded.colorType, c.colorType);
    EXPECT_EQ(decoded.pixels, c.expected);
}

// The case's name becomes part of the test's name, so names in the table must be unique and made
// of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Layouts, PNGRoundTrip, testing::ValuesIn(layoutCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(UIImagePNGRepresentation, HoldsOnlyWhatThePixelsNeedSoTheBytesNeverVary)
{
    Ref<UIImage> rgba = imageOf(Space::RGB, 32, kCGImageAlphaLast, 2, layoutCases[0].rows);
    Ref<UIImage> indexed = imageOf(Space::Indexed, 8, kCGImageAlphaNone, 2, {{0, 1}, {2, 0}});
    // The list must match exactly. A chunk with a time or a text in it would be one more entry
    // here, and could make two encodings of the same pixels differ.
    EXPECT_EQ(roundTrip(rgba).chunks, (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));
    EXPECT_EQ(roundTrip(indexed).chunks, (std::vector<std::string>{"IHDR", "PLTE", "IDAT", "IEND"}));
}

// The rows go to zlib in bands of their own, whatever the cores: an image of
// one band, of several, and of rows each wider than a band all decode to
// their pixels, and encoded twice give the same bytes.
TEST(UIImagePNGRepresentation, LargerImagesRoundTripInBandsAndTheBytesNeverVary)
{
    struct Size {
        std::size_t width, height;
    };
    // In memory a row takes 1204 bytes in the first size, 4000 in the second and 1,600,000 in the
    // third, so both many short rows and a few very long ones are covered.
    for (const Size size : {Size{301, 97}, Size{1000, 700}, Size{400000, 3}}) {
        SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height));
        std::vector<Bytes> rows(size.height, Bytes(size.width * 4));
        std::vector<RGBA> expected;
        for (std::size_t y = 0; y < size.height; ++y)
            for (std::size_t x = 0; x < size.width; ++x) {
                // Enough change for the filters and zlib to matter, with runs for zlib to find.
                const auto r = std::uint8_t(x * 7 + y), g = std::uint8_t((x / 5) ^ (y * 3)), b = std::uint8_t((x * y) >> 2);
                // BGRX, the layout of a decoded photo.
                rows[y][x * 4] = b, rows[y][x * 4 + 1] = g, rows[y][x * 4 + 2] = r, rows[y][x * 4 + 3] = 0;
                // The alpha is 255 although the fourth byte in memory is 0, because this layout
                // skips that byte. The colours wrap at 256: x = 40 and y = 0 give a red of 280 -
                // 256 = 24.
                expected.push_back({r, g, b, 255});
            }
        Ref<UIImage> image =
            imageOf(Space::RGB, 32, kCGImageAlphaNoneSkipFirst | kCGBitmapByteOrder32Little, size.width, rows);
        const DecodedPNG decoded = roundTrip(image);
        EXPECT_EQ(decoded.width, int(size.width));
        EXPECT_EQ(decoded.height, int(size.height));
        EXPECT_TRUE(decoded.pixels == expected);
        Ref<NSData> once = UIImagePNGRepresentation(image), again = UIImagePNGRepresentation(image);
        ASSERT_TRUE(once && again);
        // The lengths are compared first, so memcmp does not run past the end of the shorter one.
        EXPECT_TRUE(once->length() == again->length() && std::memcmp(once->bytes(), again->bytes(), once->length()) == 0);
    }
}

// A photo's file, for as long as it lives.
struct PhotoFile {
    // The process number keeps test programs running side by side from sharing a file. Within one
    // process the same name gives the same path, so one object has to be gone before the next of
    // that name is made.
    std::string path;
    PhotoFile(const std::string& name, const Bytes& bytes)
        : path(testing::TempDir() + name + "-" + std::to_string(::getpid()))
    {
        FILE* file = std::fopen(path.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }
    ~PhotoFile() { std::remove(path.c_str()); }
};

// A photo opened from its file is encoded from the rows its decoder streams,
// band by band, without being decoded whole: the file holds the pixels a
// whole decode gives, in the very bytes encoded from them, for a photo of
// several bands, a progressive JPEG (which is decoded whole) and a file cut
// short (whose missing rows both fill alike).
TEST(UIImagePNGRepresentation, APhotoFromItsFileSavesThePixelsItsWholeDecodeGives)
{
    constexpr std::size_t width = 1000, height = 900;
    const Bytes pixels = photoPixels(width, height, 3);
    const Bytes jpeg = encodeJPEG(width, height, pixels);
    struct Case {
        const char* name;
        Bytes file;
        // Whether the image must still be able to hand out its rows as a stream after it has been
        // saved.
        bool streamed;
    };
    // The cut keeps the first three fifths of the JPEG's bytes, so 100,000 would become 60,000.
    // The header survives, and the image still reports its full size while its lower rows have no
    // data.
    const Case cases[] = {
        {"JPEG", jpeg, true},
        {"PNG", encodePNG(width, height, pixels, PNGOptions{}), true},
        {"progressive JPEG", encodeJPEG(width, height, pixels, {.progressive = true}), false},
        {"JPEG cut short", Bytes(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(jpeg.size() * 3 / 5)), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared before the images so that it is destroyed after them: the file has to be there
        // while rows are read from it.
        const PhotoFile file("streamed-photo", c.file);
        Ref<UIImage> photo = UIImage::imageWithContentsOfFile(file.path);
        ASSERT_TRUE(photo);
        Ref<NSData> streamed = UIImagePNGRepresentation(photo);
        ASSERT_TRUE(streamed);
        // Still not decoded whole where it streamed.
        EXPECT_EQ(photo->CGImage()->streamRows(width, height) != nullptr, c.streamed);
        const DecodedPNG saved = decodePNG(streamed->bytes(), streamed->length()).value_or(DecodedPNG{});

        // The same bytes as from the pixels decoded whole.
        Ref<UIImage> whole = UIImage::imageWithContentsOfFile(file.path);
        ASSERT_TRUE(whole && whole->CGImage()->pixels());
        Ref<NSData> fromWhole = UIImagePNGRepresentation(whole);
        ASSERT_TRUE(fromWhole);
        EXPECT_TRUE(streamed->length() == fromWhole->length() &&
                    std::memcmp(streamed->bytes(), fromWhole->bytes(), streamed->length()) == 0);
        // These stop the test on a mismatch, because the loop indexes the decoded pixels by the
        // expected width and height and would read past the end of a smaller or empty result.
        ASSERT_EQ(saved.width, int(width));
        ASSERT_EQ(saved.height, int(height));
        // Counting gives one failure with a number in it, where a check on each of the 900,000
        // pixels could give as many messages.
        std::size_t differing = 0;
        for (std::size_t y = 0; y < height; ++y) {
            const std::uint8_t* row = whole->CGImage()->row(y);
            for (std::size_t x = 0; x < width; ++x) {
                const RGBA& p = saved.pixels[y * width + x];
                // The whole decode has four bytes a pixel, of which the first three are compared
                // as red, green and blue. The saved alpha must be 255, as a photo made from three
                // channels is opaque.
                differing += p != RGBA{row[4 * x], row[4 * x + 1], row[4 * x + 2], 255};
            }
        }
        EXPECT_EQ(differing, 0u);
    }
}

TEST(UIImagePNGRepresentation, NoImageGivesNoData)
{
    // A null image is a valid argument and gives null, not an empty NSData.
    EXPECT_EQ(UIImagePNGRepresentation(nullptr), nullptr);
}

}
