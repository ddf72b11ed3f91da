/*
 * Checks that CGImageSource decodes what the test encoders write. Helpers at the top build files
 * of four known quadrants; a test opens such a file from its bytes or from disk, asks for
 * properties, a whole image or a thumbnail, and compares sizes and colours with what went in. The
 * expected colours differ from the source where decoding changes them, as with premultiplied alpha
 * or CMYK. Other tests use larger or specially laid-out files, whose colours or sizes tell which
 * part of the file was used.
 */
#include "AVIFAndJPEGXLEncoders.h"
#include "ImageTestSupport.h"

#include "ImageIO/CGImageSource.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <algorithm>
#include <functional>
#include <unistd.h>
#include <thread>
#include <png.h>

namespace {

// The sides differ, so a swap of width and height shows. The quadrants meet at x 32 and y 16, both
// multiples of 16, so no 16 x 16 unit of a JPEG with halved chroma mixes two colours.
constexpr std::size_t width = 64;
constexpr std::size_t height = 32;

const Colour red{255, 0, 0, 255};
const Colour green{0, 255, 0, 255};
const Colour blue{0, 0, 255, 255};
const Colour white{255, 255, 255, 255};
const Colour black{0, 0, 0, 255};
const Colour clear{0, 0, 0, 0};

const Quadrants colours{red, green, blue, white};
// Straight alpha in the files; premultiplied when decoded.
const Quadrants translucent{red, {0, 255, 0, 128}, blue, {255, 255, 255, 0}};
// Each colour times its alpha: green gives 255 x 128 / 255 = 128, and white at alpha 0 becomes all
// zeros.
const Quadrants translucentDecoded{red, {0, 128, 0, 128}, blue, clear};

// Serves as source and as expectation: quadrantPixels takes just the first byte for a
// one-component file, and the decoded pixel has that value in red, green and blue.
Quadrants grey(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d)
{
    return {Colour{a, a, a, 255}, Colour{b, b, b, 255}, Colour{c, c, c, 255}, Colour{d, d, d, 255}};
}

const std::vector<std::array<std::uint8_t, 3>> palette{{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
// Palette indices in place of colours, one byte each. They follow the palette's order, so decoding
// them gives the same quadrants as `colours`.
const Quadrants indices{{0}, {1}, {2}, {3}};

Bytes quadrantIndices() { return quadrantPixels(width, height, indices, 1); }

// `components` has to match the channels of colorType, because encodePNG works out from the type
// how many samples it reads.
Bytes png(int colorType, const Quadrants& source, int components, int bitDepth = 8, bool interlaced = false)
{
    PNGOptions options;
    options.colorType = colorType;
    options.bitDepth = bitDepth;
    options.interlaced = interlaced;
    return encodePNG(width, height, quadrantPixels(width, height, source, components), options);
}

Bytes palettePNG(std::vector<std::uint8_t> transparency)
{
    PNGOptions options;
    options.colorType = PNG_COLOR_TYPE_PALETTE;
    options.palette = palette;
    options.transparency = std::move(transparency);
    return encodePNG(width, height, quadrantIndices(), options);
}

Bytes jpeg(const Quadrants& source, JPEGOptions options = {})
{
    return encodeJPEG(width, height, quadrantPixels(width, height, source, options.components), options);
}

JPEGOptions jpegOptions(int components, bool progressive = false, bool adobeMarker = true)
{
    JPEGOptions options;
    options.components = components;
    options.progressive = progressive;
    options.adobeMarker = adobeMarker;
    return options;
}

GIFFrame wholeFrame()
{
    GIFFrame frame;
    frame.width = static_cast<int>(width);
    frame.height = static_cast<int>(height);
    frame.indices = quadrantIndices();
    return frame;
}

// One row of the format table. The file comes from a function, so that it is encoded in the test's
// loop, under the row's name. The tolerance is 0 where values come back exactly, 1 where
// premultiplying rounds, and 4 to 16 for lossy files.
struct FormatCase {
    const char* name;
    std::function<Bytes()> file;
    Quadrants expected;
    int tolerance;
    bool hasAlpha;
};

std::vector<FormatCase> formatCases()
{
    // Inks: cyan, magenta, yellow, black; as Adobe stores them, inverted.
    const Quadrants inks{{255, 0, 0, 0}, {0, 255, 0, 0}, {0, 0, 255, 0}, {0, 0, 0, 255}};
    // Each byte is 255 less the one in `inks`: cyan, 255, 0, 0, 0, becomes 0, 255, 255, 255. Both
    // files must decode to `printed`, so the Adobe marker has to decide which way round the inks
    // are read. The lambdas copy these locals because they run after this function has returned.
    const Quadrants invertedInks{{0, 255, 255, 255}, {255, 0, 255, 255}, {255, 255, 0, 255}, {255, 255, 255, 0}};
    const Quadrants printed{{0, 255, 255, 255}, {255, 0, 255, 255}, {255, 255, 0, 255}, black};
    return {
        {"JPEG baseline", [] { return jpeg(colours); }, colours, 8, false},
        {"JPEG progressive", [] { return jpeg(colours, jpegOptions(3, true)); }, colours, 8, false},
        {"JPEG grey", [] { return jpeg(grey(0, 85, 170, 255), jpegOptions(1)); }, grey(0, 85, 170, 255), 4, false},
        {"JPEG CMYK", [=] { return jpeg(inks, jpegOptions(4, false, false)); }, printed, 8, false},
        {"JPEG Adobe CMYK", [=] { return jpeg(invertedInks, jpegOptions(4)); }, printed, 8, false},
        {"PNG RGB", [] { return png(PNG_COLOR_TYPE_RGB, colours, 3); }, colours, 0, false},
        {"PNG RGBA", [] { return png(PNG_COLOR_TYPE_RGBA, translucent, 4); }, translucentDecoded, 1, true},
        {"PNG 16-bit RGBA", [] { return png(PNG_COLOR_TYPE_RGBA, translucent, 4, 16); }, translucentDecoded, 1, true},
        {"PNG interlaced", [] { return png(PNG_COLOR_TYPE_RGB, colours, 3, 8, true); }, colours, 0, false},
        {"PNG grey", [] { return png(PNG_COLOR_TYPE_GRAY, grey(0, 85, 170, 255), 1); }, grey(0, 85, 170, 255), 0,
         false},
        {"PNG grey and alpha",
         [] {
             // Two bytes are used of each colour, grey and alpha. 200 at alpha 128 decodes to 200
             // x 128 / 255 = 100.
             const Quadrants greyAlpha{{0, 255}, {200, 128}, {170, 255}, {255, 0}};
             return png(PNG_COLOR_TYPE_GRAY_ALPHA, greyAlpha, 2);
         },
         {black, {100, 100, 100, 128}, {170, 170, 170, 255}, clear}, 1, true},
        {"PNG palette", [] { return palettePNG({}); }, colours, 0, false},
        {"PNG palette with transparency", [] { return palettePNG({255, 128, 255, 0}); }, translucentDecoded, 1,
         true},
        {"WebP lossy", [] { return encodeWebP(width, height, quadrantPixels(width, height, colours, 4), false); },
         colours, 12, false},
        {"WebP lossless with alpha",
         [] { return encodeWebP(width, height, quadrantPixels(width, height, translucent, 4), true); },
         translucentDecoded, 1, true},
        {"WebP lossy with alpha",
         [] { return encodeWebP(width, height, quadrantPixels(width, height, translucent, 4), false); },
         translucentDecoded, 12, true},
        {"WebP animated, first frame",
         [] {
             // The second frame is all white, so showing it in place of the first would fail in
             // three quadrants. The row expects alpha although the pixels are opaque.
             return encodeAnimatedWebP(width, height, quadrantPixels(width, height, colours, 4),
                                       quadrantPixels(width, height, Quadrants{white, white, white, white}, 4));
         },
         colours, 0, true},
        {"GIF global palette", [] { return encodeGIF(int(width), int(height), palette, {wholeFrame()}); }, colours, 0,
         false},
        {"GIF local palette",
         [] {
             // The global palette is two blacks, so the right colours can come from the local one
             // alone.
             GIFFrame frame = wholeFrame();
             frame.localPalette = palette;
             return encodeGIF(int(width), int(height), {{0, 0, 0}, {0, 0, 0}}, {frame});
         },
         colours, 0, false},
        {"GIF interlaced",
         [] {
             GIFFrame frame = wholeFrame();
             frame.interlaced = true;
             return encodeGIF(int(width), int(height), palette, {frame});
         },
         colours, 0, false},
        {"GIF transparency",
         [] {
             GIFFrame frame = wholeFrame();
             frame.transparentIndex = 3;
             return encodeGIF(int(width), int(height), palette, {frame});
         },
         {red, green, blue, clear}, 0, true},
        {"GIF frame smaller than the screen, first of two",
         [] {
             // The first frame is 32 x 16 pixels of index 0 placed at 32, 16, which paints the
             // bottom right quadrant red. The image must still have the screen's size, clear
             // elsewhere, with nothing of the second frame in it.
             GIFFrame corner;
             corner.delay = 10;
             corner.left = int(width / 2);
             corner.top = int(height / 2);
             corner.width = int(width / 2);
             corner.height = int(height / 2);
             corner.indices.assign(width * height / 4, 0);
             GIFFrame second = wholeFrame();
             return encodeGIF(int(width), int(height), palette, {corner, second});
         },
         {clear, clear, clear, red}, 0, true},
        {"HEIC", [] { return encodeHEIC(width, height, quadrantPixels(width, height, colours, 3), false); }, colours,
         16, false},
        {"HEIC with alpha",
         [] { return encodeHEIC(width, height, quadrantPixels(width, height, translucent, 4), true); },
         translucentDecoded, 16, true},
    };
}

// Whatever the file holds, grey, palette or CMYK, the image must come out in the RGB model, with
// premultiplied alpha last or a last byte to skip. A failed ASSERT leaves the whole test, so the
// rows after it are not tried.
TEST(ImageSource, EachFormatDecodesToItsPixels)
{
    for (const FormatCase& row : formatCases()) {
        SCOPED_TRACE(row.name);
        const Bytes file = row.file();
        ASSERT_FALSE(file.empty()) << "the encoder wrote nothing";
        imageio::Properties properties;
        std::string failure;
        ASSERT_TRUE(sourceOf(file)->properties(properties, failure)) << failure;
        EXPECT_EQ(properties.width, width);
        EXPECT_EQ(properties.height, height);
        EXPECT_EQ(properties.hasAlpha, row.hasAlpha);

        Ref<CGImage> image = decodeWhole(file, &failure);
        ASSERT_TRUE(image) << failure;
        EXPECT_EQ(CGImageGetWidth(image), width);
        EXPECT_EQ(CGImageGetHeight(image), height);
        EXPECT_EQ(CGColorSpaceGetModel(CGImageGetColorSpace(image)), kCGColorSpaceModelRGB);
        EXPECT_EQ(CGImageGetAlphaInfo(image), row.hasAlpha ? kCGImageAlphaPremultipliedLast : kCGImageAlphaNoneSkipLast);
        expectQuadrants(image, row.expected, row.tolerance);
    }
}

// How a photo turned by orientation o is stored: its four corners' colours,
// from an upright image red, green over blue, white.
struct OrientationCase {
    int orientation;
    Quadrants stored;
};

// Orientation 6 as an example: green, white over red, blue is stored. A quarter turn clockwise
// takes the bottom left to the top left and the top left to the top right, which gives red, green
// over blue, white.
const OrientationCase orientationCases[] = {
    {1, {red, green, blue, white}}, {2, {green, red, white, blue}}, {3, {white, blue, green, red}},
    {4, {blue, white, red, green}}, {5, {red, blue, green, white}}, {6, {green, white, red, blue}},
    {7, {white, green, blue, red}}, {8, {blue, red, white, green}},
};

// A JPEG's or a PNG's EXIF orientation, a HEIC's or an AVIF's own rotation
// and mirroring, or a JPEG XL's orientation.
TEST(ImageSource, TheRecordedOrientationStandsThePhotoUpright)
{
    for (const OrientationCase& row : orientationCases) {
        // Orientations 5 to 8 swap the sides, so the file is stored 32 x 64 and has to come out 64
        // x 32.
        const bool sideways = row.orientation >= 5;
        const std::size_t storedWidth = sideways ? height : width;
        const std::size_t storedHeight = sideways ? width : height;
        JPEGOptions options;
        options.app1 = exifBlock(row.orientation);
        PNGOptions pngOptions;
        // A PNG's eXIf chunk starts at the TIFF header, so "Exif" and its two zero bytes are cut
        // off.
        pngOptions.exif.assign(options.app1.begin() + 6, options.app1.end());
        const Samples stored =
            eightBitSamples(storedWidth, storedHeight, quadrantPixels(storedWidth, storedHeight, row.stored, 3), 3);
        std::string missingAVIF;
        // HEIC and AVIF are expected to tell 1, as the turn is part of how the file itself is
        // shown; the others tell the recorded number. Size and pixels must be upright in all five.
        const struct {
            const char* format;
            Bytes file;
            int orientation;   // as the properties tell it
        } files[] = {
            {"JPEG", encodeJPEG(storedWidth, storedHeight, quadrantPixels(storedWidth, storedHeight, row.stored, 3), options),
             row.orientation},
            {"PNG", encodePNG(storedWidth, storedHeight, quadrantPixels(storedWidth, storedHeight, row.stored, 3), pngOptions),
             row.orientation},
            {"HEIC",
             encodeHEIC(storedWidth, storedHeight, quadrantPixels(storedWidth, storedHeight, row.stored, 3), false,
                        row.orientation),
             1},
            {"AVIF", encodeAVIF(stored, AVIFOptions{.orientation = row.orientation}, missingAVIF), 1},
            {"JPEG XL", encodeJPEGXL(stored, JPEGXLOptions{.lossless = true, .orientation = row.orientation}), row.orientation},
        };
        for (const auto& file : files) {
            SCOPED_TRACE(std::string(file.format) + ", orientation " + std::to_string(row.orientation));
            // Recorded as a failure without leaving the test, so the remaining formats are still
            // tried.
            if (file.file.empty()) {
                ADD_FAILURE() << "no file was made: " << missingAVIF;
                continue;
            }
            imageio::Properties properties;
            std::string failure;
            ASSERT_TRUE(sourceOf(file.file)->properties(properties, failure)) << failure;
            EXPECT_EQ(properties.orientation, file.orientation);
            EXPECT_EQ(properties.width, width);
            EXPECT_EQ(properties.height, height);

            Ref<CGImage> image = decodeWhole(file.file);
            ASSERT_TRUE(image);
            EXPECT_EQ(CGImageGetWidth(image), width);
            EXPECT_EQ(CGImageGetHeight(image), height);
            expectQuadrants(image, colours, 16);

            // The turn has to reach thumbnails too: 64 x 32 upright, with 16 as the longest side,
            // is 16 x 8.
            Ref<CGImage> thumbnail = decodeThumbnail(file.file, 16);
            ASSERT_TRUE(thumbnail);
            EXPECT_EQ(CGImageGetWidth(thumbnail), 16u);
            EXPECT_EQ(CGImageGetHeight(thumbnail), 8u);
            expectQuadrants(thumbnail, colours, 16);
        }
    }
}

// A colour with grain that JPEG cannot squeeze away.
Bytes noisy(std::size_t w, std::size_t h, const Colour& colour)
{
    Bytes pixels = quadrantPixels(w, h, Quadrants{colour, colour, colour, colour}, 3);
    // A fixed start makes the same grain in each run, and the arithmetic relies on unsigned
    // overflow wrapping. The top four bits, 0 to 15, less 8 give a grain of -8 to 7. The clamp
    // holds 255 + 7 at 255 and 0 - 8 at 0, where the byte would wrap.
    std::uint32_t state = 1;
    for (std::uint8_t& sample : pixels) {
        state = state * 1664525u + 1013904223u;
        const int grain = int(state >> 28) - 8;
        sample = static_cast<std::uint8_t>(std::clamp(int(sample) + grain, 0, 255));
    }
    return pixels;
}

Bytes solidJPEG(std::size_t w, std::size_t h, const Colour& colour, const Bytes& app1 = {})
{
    JPEGOptions options;
    options.app1 = app1;
    return encodeJPEG(w, h, quadrantPixels(w, h, Quadrants{colour, colour, colour, colour}, 3), options);
}

TEST(ImageSource, ThumbnailsKeepTheAspectAndNeverGrow)
{
    struct Row {
        std::size_t width, height, maxPixelSize, thumbnailWidth, thumbnailHeight;
    };
    // The longest side becomes maxPixelSize and the other is rounded: 480 x 150 / 640 = 112.5
    // gives 113. It must not vanish: 3 x 150 / 1000 = 0.45 gives 1. An image already within the
    // limit, as 100 x 50 for 150, keeps its size.
    const Row rows[] = {
        {640, 480, 150, 150, 113}, {480, 640, 128, 96, 128}, {100, 50, 150, 100, 50},
        {1000, 10, 150, 150, 2},   {3, 1000, 150, 1, 150},   {640, 480, 640, 640, 480},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.width) + " x " + std::to_string(row.height) + " to " +
                     std::to_string(row.maxPixelSize));
        const Bytes pixels = quadrantPixels(row.width, row.height, colours, 3);
        const Bytes files[] = {encodeJPEG(row.width, row.height, pixels),
                               encodePNG(row.width, row.height, pixels, PNGOptions{}),
                               encodeWebP(row.width, row.height, quadrantPixels(row.width, row.height, colours, 4), true)};
        for (const Bytes& file : files) {
            Ref<CGImage> thumbnail = decodeThumbnail(file, row.maxPixelSize);
            ASSERT_TRUE(thumbnail);
            EXPECT_EQ(CGImageGetWidth(thumbnail), row.thumbnailWidth);
            EXPECT_EQ(CGImageGetHeight(thumbnail), row.thumbnailHeight);
        }
    }
}

// The stripes tell averaging from other ways to shrink: picking every second pixel would give pure
// black or white, and averaging light instead of stored values about 188. The mean of 0 and 255 is
// 127.5, hence 128 give or take 1.
TEST(ImageSource, ThumbnailsAverageWhatTheyShrink)
{
    // One-pixel stripes, black and white: every pixel of a half-size thumbnail is mid grey.
    Bytes stripes;
    for (std::size_t y = 0; y < 64; ++y)
        for (std::size_t x = 0; x < 64; ++x)
            stripes.push_back(x % 2 ? 255 : 0);
    PNGOptions options;
    options.colorType = PNG_COLOR_TYPE_GRAY;
    Ref<CGImage> thumbnail = decodeThumbnail(encodePNG(64, 64, stripes, options), 32);
    ASSERT_TRUE(thumbnail);
    ASSERT_EQ(CGImageGetWidth(thumbnail), 32u);
    for (std::size_t y = 0; y < 32; y += 7)
        for (std::size_t x = 0; x < 32; x += 5)
            EXPECT_NEAR(pixelAt(thumbnail, x, y)[0], 128, 1) << x << ", " << y;
    // 64 x 32 to 20 x 10 shrinks by 3.2, not by a whole number, yet the quadrants still meet
    // between pixels, at 10 and 5.
    expectQuadrants(decodeThumbnail(png(PNG_COLOR_TYPE_RGBA, translucent, 4), 20), translucentDecoded, 2);
    // A progressive JPEG shrunk by 8 or more is made from its first scans alone:
    // as many as it takes to hold the averages of every component.
    for (bool greyFirst : {false, true}) {
        // 512 to 64 is a shrink by 8, for which the average of each 8 x 8 block is enough.
        // jpeg_simple_progression starts with a scan of all three components; with
        // greyAveragesFirst the colour comes in the second scan, and stopping after the first
        // would leave the picture grey.
        JPEGOptions options = jpegOptions(3, true);
        options.greyAveragesFirst = greyFirst;
        const Bytes progressive = encodeJPEG(512, 256, quadrantPixels(512, 256, colours, 3), options);
        expectQuadrants(decodeThumbnail(progressive, 64), colours, 12);
    }
}

TEST(ImageSource, ACamerasThumbnailIsUsedWhenLargeEnoughAndOfThePhotosShape)
{
    // The photo is red and the thumbnail inside it blue, so the result's colour tells which was
    // used. 160 x 120 is enough for 150 but not for 200, and its 4:3 shape does not match 1920 x
    // 1080.
    const Bytes blueThumbnail = solidJPEG(160, 120, blue);
    struct Row {
        const char* name;
        std::size_t photoWidth, photoHeight, maxPixelSize;
        Colour expected;
    };
    const Row rows[] = {
        {"large enough", 1600, 1200, 150, blue},
        {"too small", 1600, 1200, 200, red},
        {"letterboxed", 1920, 1080, 150, red},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Large enough that a file's head holds the thumbnail but not the photo.
        JPEGOptions options;
        options.app1 = exifBlock(1, blueThumbnail);
        // The grain is what keeps the file above the 262144 bytes asserted below; an even red
        // would compress to far less.
        const Bytes file =
            encodeJPEG(row.photoWidth, row.photoHeight, noisy(row.photoWidth, row.photoHeight, red), options);
        ASSERT_GT(file.size(), 256u << 10);
        const TemporaryFile saved(file);
        std::string failure;
        Ref<CGImageSource> sources[] = {sourceOf(file), CGImageSourceCreateWithFile(saved.path(), &failure)};
        for (CGImageSource* source : sources) {
            ASSERT_TRUE(source) << failure;
            Ref<CGImage> thumbnail = source->createThumbnail(row.maxPixelSize, failure);
            ASSERT_TRUE(thumbnail) << failure;
            EXPECT_EQ(std::max(CGImageGetWidth(thumbnail), CGImageGetHeight(thumbnail)), row.maxPixelSize);
            expectQuadrants(thumbnail, Quadrants{row.expected, row.expected, row.expected, row.expected}, 24);
        }
    }
    // The whole image never comes from the thumbnail.
    Ref<CGImage> whole = decodeWhole(solidJPEG(320, 240, red, exifBlock(1, blueThumbnail)));
    ASSERT_TRUE(whole);
    EXPECT_EQ(CGImageGetWidth(whole), 320u);
    expectQuadrants(whole, Quadrants{red, red, red, red}, 8);
}

// A file claiming more pixels than its data could make is refused before
// they are allocated (see the broken images); the flattest files that the
// encoders make at their best are not taken for such.
TEST(ImageSource, TheFlattestFilesAreDecoded)
{
    // Makes 64 million equal samples. Deflate shrinks by about 1032 to 1 at most, so even the best
    // level leaves some 62 KB, close to the most pixels a byte that a valid 8-bit grey PNG can
    // reach.
    PNGOptions best;
    best.colorType = PNG_COLOR_TYPE_GRAY;
    best.compressionLevel = 9;
    // 16 million pixels of one index. The LZW strings grow by a pixel at a time, so a single
    // 12-bit code comes to stand for thousands of pixels.
    GIFFrame flat;
    flat.width = flat.height = 4000;
    flat.indices.assign(std::size_t{4000} * 4000, 2);
    const struct {
        const char* name;
        std::size_t side;
        Bytes file;
    } rows[] = {
        {"PNG", 8000, encodePNG(8000, 8000, Bytes(std::size_t{8000} * 8000, 200), best)},
        {"GIF", 4000, encodeGIF(4000, 4000, palette, {flat})},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.name) + ", " + std::to_string(row.file.size()) + " bytes");
        std::string failure;
        Ref<CGImage> image = decodeWhole(row.file, &failure);
        ASSERT_TRUE(image) << failure;
        EXPECT_EQ(CGImageGetWidth(image), row.side);
        EXPECT_EQ(CGImageGetHeight(image), row.side);
    }
}

TEST(ImageSource, AFilesPropertiesAreThoseOfItsBytes)
{
    // Read from the head of the file, or from all of it when the head ends
    // before the frame does (here a long comment comes first).
    GIFFrame late = wholeFrame();
    // 614400 bytes that encodeGIF writes before the frame's descriptor, so the start of the file
    // has the screen's size but no frame.
    late.commentBytes = 600 << 10;
    const Bytes files[] = {jpeg(colours), encodeGIF(int(width), int(height), palette, {late})};
    for (const Bytes& file : files) {
        const TemporaryFile saved(file);
        std::string failure;
        Ref<CGImageSource> source = CGImageSourceCreateWithFile(saved.path(), &failure);
        ASSERT_TRUE(source) << failure;
        imageio::Properties fromFile;
        imageio::Properties fromBytes;
        ASSERT_TRUE(source->properties(fromFile, failure)) << failure;
        ASSERT_TRUE(sourceOf(file)->properties(fromBytes, failure)) << failure;
        EXPECT_EQ(fromFile.format, fromBytes.format);
        EXPECT_EQ(fromFile.width, width);
        EXPECT_EQ(fromFile.height, height);
        // Decodes with the source that has just told its properties, so reading them must not use
        // up what createImage needs.
        expectQuadrants(source->createImage(failure), colours, 8);
    }
}

TEST(ImageSource, PropertiesComeFromTheHeaderAlone)
{
    // A JPEG cut off before its first scan still tells its size.
    JPEGOptions options;
    options.app1 = exifBlock(6);
    const Bytes whole = jpeg(colours, options);
    std::size_t scan = 0;
    // Looks for FF DA, the marker that starts a scan, from behind the two bytes that open a JPEG.
    // The EXIF block was made without a thumbnail, so no embedded JPEG's scan can be met first.
    for (std::size_t i = 2; i + 1 < whole.size(); ++i)
        if (whole[i] == 0xFF && whole[i + 1] == 0xDA) {
            scan = i;
            break;
        }
    ASSERT_GT(scan, 0u);
    // Ends just before the marker, so the EXIF, the tables and the frame's size are there and no
    // image data is. The properties must be found, and decoding must fail with a null image.
    const Bytes header(whole.begin(), whole.begin() + scan);
    imageio::Properties properties;
    std::string failure;
    ASSERT_TRUE(sourceOf(header)->properties(properties, failure)) << failure;
    EXPECT_EQ(properties.format, imageio::Format::jpeg);
    EXPECT_EQ(properties.width, height);   // upright: the sides swap
    EXPECT_EQ(properties.height, width);
    EXPECT_EQ(properties.orientation, 6);
    EXPECT_FALSE(decodeWhole(header));
}

}

namespace {

// Copies whole rows by their stride, so that the pixels outlast the image. A null image gives an
// empty vector, which the test below takes as a failed decode.
std::vector<std::uint8_t> pixelsOf(CGImage* image)
{
    if (!image)
        return {};
    return std::vector<std::uint8_t>(image->pixels(), image->pixels() + CGImageGetBytesPerRow(image) * CGImageGetHeight(image));
}

// Decodes the files on one thread first and then on four at once; state shared between decoders
// would show as bytes that differ.
TEST(ImageSource, SourcesOnWorkerThreadsDecodeAsOnOne)
{
    JPEGOptions withEXIF;
    withEXIF.app1 = exifBlock(6, solidJPEG(80, 60, blue));
    const std::vector<Bytes> files = {
        encodeJPEG(240, 320, quadrantPixels(240, 320, colours, 3), withEXIF),
        encodeJPEG(320, 240, quadrantPixels(320, 240, colours, 3), jpegOptions(3, true)),
        png(PNG_COLOR_TYPE_RGBA, translucent, 4, 16, true),
        encodeWebP(width, height, quadrantPixels(width, height, translucent, 4), false),
        encodeGIF(int(width), int(height), palette, {wholeFrame()}),
        encodeHEIC(width, height, quadrantPixels(width, height, colours, 3), false),
    };
    // Two results a file, the whole image and a thumbnail, in a fixed order so that runs can be
    // compared as they are. It just reads `files`, so the threads can share it.
    auto decodeAll = [&] {
        std::vector<std::vector<std::uint8_t>> results;
        for (const Bytes& file : files) {
            results.push_back(pixelsOf(decodeWhole(file)));
            std::string failure;
            results.push_back(pixelsOf(sourceOf(file)->createThumbnail(32, failure)));
        }
        return results;
    };
    const auto expected = decodeAll();
    // Without this check, a decode that fails in both runs would count as equal.
    for (const auto& pixels : expected)
        ASSERT_FALSE(pixels.empty());
    // Sized before the threads start, so the references they hold stay valid. Each thread writes
    // to its own element, which needs no lock.
    std::vector<std::vector<std::vector<std::uint8_t>>> results(4);
    std::vector<std::thread> workers;
    for (auto& result : results)
        workers.emplace_back([&result, &decodeAll] {
            // A later round replaces the result of the one before, so the last is compared; the
            // repeats keep the threads running side by side for longer.
            for (int round = 0; round < 5; ++round)
                result = decodeAll();
        });
    for (std::thread& worker : workers)
        worker.join();
    // Read after the joins, when no thread writes any more. Comparing inside EXPECT_TRUE keeps a
    // mismatch from printing the pixels.
    for (const auto& result : results)
        EXPECT_TRUE(result == expected);
}

}
