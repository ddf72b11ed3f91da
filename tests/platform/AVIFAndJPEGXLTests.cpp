// AVIF and JPEG XL in the layouts their own sample files use, each decoded
// and compared with the samples its encoder was given: exactly where it
// coded them without loss, within the coding's error where it did not.

#include "AVIFAndJPEGXLEncoders.h"
#include "ImageTestSupport.h"

#include "ImageIO/CGImageSource.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace {

// One row of the table: a picture, how to code it and how far the decoded pixels may be off. An
// encoder that cannot run here returns no bytes and fills in missing.
struct LayoutCase {
    std::string name;
    imageio::Format format;
    Samples samples;
    std::function<Bytes(const Samples&, std::string& missing)> encode;
    int largestError;      // of any component of any pixel; 0 without loss
    double averageError;   // over all components
};

// The options are captured by value, because the row is used long after this call has returned.
LayoutCase avif(std::string name, Samples samples, AVIFOptions options, int largestError, double averageError)
{
    return {"AVIF " + name, imageio::Format::avif, std::move(samples),
            [options](const Samples& samples, std::string& missing) { return encodeAVIF(samples, options, missing); },
            largestError, averageError};
}

// Leaves missing untouched, so a JPEG XL file that could not be made fails its test, where an AVIF
// one with a reason is skipped.
LayoutCase jpegXL(std::string name, Samples samples, JPEGXLOptions options, int largestError, double averageError)
{
    return {"JPEG XL " + name, imageio::Format::jxl, std::move(samples),
            [options](const Samples& samples, std::string&) { return encodeJPEGXL(samples, options); }, largestError,
            averageError};
}

// Ramps: every level of the depth, so that a reduction to 8 bits that drops
// the low bits in place of rounding shows. Photos: gradients, lossy.
std::vector<LayoutCase> layoutCases()
{
    // Up to 12 bits the ramps have at least as many pixels as levels: 512 for 256, 1024 for 1024,
    // 4096 for 4096. The 16-bit ones take every 17th level. Rows of 33 x 17 leave half a chroma
    // sample at the right and bottom edges in 4:2:0, and that AVIF row has wider bounds.
    return {
        avif("8-bit 4:2:0", photoSamples(64, 48, 3, 8), AVIFOptions{.chroma = 420}, 12, 2.0),
        avif("8-bit 4:2:2", photoSamples(64, 48, 3, 8), AVIFOptions{.chroma = 422}, 12, 2.0),
        avif("8-bit 4:4:4", photoSamples(64, 48, 3, 8), AVIFOptions{.chroma = 444}, 12, 2.0),
        avif("10-bit 4:2:0", photoSamples(64, 48, 3, 10), AVIFOptions{.chroma = 420}, 12, 2.0),
        avif("10-bit 4:2:2", photoSamples(64, 48, 3, 10), AVIFOptions{.chroma = 422}, 12, 2.0),
        avif("12-bit 4:2:0", photoSamples(64, 48, 3, 12), AVIFOptions{.chroma = 420}, 12, 2.0),
        avif("12-bit 4:4:4", photoSamples(64, 48, 3, 12), AVIFOptions{.chroma = 444}, 12, 2.0),
        avif("monochrome", photoSamples(64, 48, 1, 8), AVIFOptions{.chroma = 420}, 8, 2.0),
        avif("monochrome 10-bit", photoSamples(64, 48, 1, 10), AVIFOptions{.chroma = 420}, 8, 2.0),
        avif("monochrome 12-bit", photoSamples(64, 48, 1, 12), AVIFOptions{.chroma = 420}, 8, 2.0),
        avif("with alpha", photoSamples(64, 48, 4, 8), AVIFOptions{.chroma = 420}, 12, 2.0),
        avif("10-bit with alpha", photoSamples(64, 48, 4, 10), AVIFOptions{.chroma = 420}, 12, 2.0),
        avif("of odd sides, 4:2:0", photoSamples(33, 17, 3, 8), AVIFOptions{.chroma = 420}, 24, 4.0),
        avif("lossless 8-bit", rampSamples(32, 16, 3, 8), AVIFOptions{.lossless = true}, 0, 0),
        avif("lossless 10-bit", rampSamples(32, 32, 3, 10), AVIFOptions{.lossless = true}, 0, 0),
        avif("lossless 12-bit with alpha", rampSamples(64, 64, 4, 12), AVIFOptions{.lossless = true}, 0, 0),
        jpegXL("8-bit", photoSamples(64, 48, 3, 8), {}, 32, 1.5),
        jpegXL("16-bit", photoSamples(64, 48, 3, 16), {}, 32, 1.5),
        jpegXL("floating point", photoSamples(64, 48, 3, 16), JPEGXLOptions{.floats = true}, 32, 1.5),
        jpegXL("grey", photoSamples(64, 48, 1, 8), {}, 32, 1.5),
        jpegXL("with alpha", photoSamples(64, 48, 4, 8), {}, 32, 1.5),
        jpegXL("of odd sides", photoSamples(33, 17, 3, 8), {}, 32, 1.5),
        jpegXL("lossless 8-bit", rampSamples(32, 16, 3, 8), JPEGXLOptions{.lossless = true}, 0, 0),
        jpegXL("lossless 16-bit", rampSamples(64, 64, 3, 16), JPEGXLOptions{.lossless = true}, 0, 0),
        jpegXL("lossless 16-bit with alpha", rampSamples(64, 64, 4, 16), JPEGXLOptions{.lossless = true}, 0, 0),
        jpegXL("lossless grey and alpha", rampSamples(16, 16, 2, 8), JPEGXLOptions{.lossless = true}, 0, 0),
        jpegXL("lossless, in its container", rampSamples(32, 16, 3, 8), JPEGXLOptions{.lossless = true, .container = true}, 0, 0),
    };
}

// GoogleTest finds this by the type of its argument and prints the row's name in place of its raw
// bytes.
void PrintTo(const LayoutCase& row, std::ostream* out) { *out << row.name; }

class AVIFAndJPEGXLLayouts : public testing::TestWithParam<LayoutCase> {};

TEST_P(AVIFAndJPEGXLLayouts, DecodeToTheSamplesEncoded)
{
    const LayoutCase& row = GetParam();
    std::string missing;
    const Bytes file = row.encode(row.samples, missing);
    // Only an empty file with a reason skips. An empty file without one falls through to the
    // assertion and fails.
    if (file.empty() && !missing.empty())
        GTEST_SKIP() << missing;
    ASSERT_FALSE(file.empty()) << "the encoder wrote nothing";

    imageio::Properties properties;
    std::string failure;
    ASSERT_TRUE(sourceOf(file)->properties(properties, failure)) << failure;
    EXPECT_EQ(properties.format, row.format);
    EXPECT_EQ(properties.width, row.samples.width);
    EXPECT_EQ(properties.height, row.samples.height);
    EXPECT_EQ(properties.hasAlpha, row.samples.hasAlpha());

    std::string warning;
    Ref<CGImage> image = decodeWhole(file, &failure, &warning);
    ASSERT_TRUE(image) << failure;
    EXPECT_EQ(warning, "");
    ASSERT_EQ(CGImageGetWidth(image), row.samples.width);
    ASSERT_EQ(CGImageGetHeight(image), row.samples.height);
    // Alpha comes back premultiplied, which is why rgba8 premultiplies too. In a picture without
    // alpha the fourth byte is still compared below, with 255.
    EXPECT_EQ(CGImageGetAlphaInfo(image),
              row.samples.hasAlpha() ? kCGImageAlphaPremultipliedLast : kCGImageAlphaNoneSkipLast);
    const Bytes expected = row.samples.rgba8();
    // Keeps the largest error and the first place where it occurs, for the failure message. A
    // picture that matches exactly leaves the place empty.
    int largest = 0;
    double total = 0;
    std::string worst;
    for (std::size_t y = 0; y < row.samples.height; ++y)
        for (std::size_t x = 0; x < row.samples.width; ++x) {
            const Colour got = pixelAt(image, x, y);
            for (int c = 0; c < 4; ++c) {
                const int error = std::abs(int(got[c]) - int(expected[(y * row.samples.width + x) * 4 + c]));
                total += error;
                if (error > largest) {
                    largest = error;
                    worst = "(" + std::to_string(x) + ", " + std::to_string(y) + "), component " + std::to_string(c);
                }
            }
        }
    EXPECT_LE(largest, row.largestError) << "at " << worst;
    // The average runs over all four components, so an opaque picture's alpha counts as well. For
    // 64 x 48 that is 12288 components, and an average of 2.0 allows a sum of 24576.
    EXPECT_LE(total / double(expected.size()), row.averageError);

    Ref<CGImage> thumbnail = decodeThumbnail(file, 16);
    ASSERT_TRUE(thumbnail);
    // Only the longer side is fixed at 16. No row is smaller than that on its longer side, so none
    // would have to be enlarged.
    EXPECT_EQ(std::max(CGImageGetWidth(thumbnail), CGImageGetHeight(thumbnail)), 16u);
}

// The names are made from the rows because GoogleTest takes only letters, digits and underscores,
// and wants each name once: "AVIF 8-bit 4:2:0" becomes AVIF_8_bit_4_2_0. Two rows that differ only
// in punctuation would clash.
INSTANTIATE_TEST_SUITE_P(, AVIFAndJPEGXLLayouts, testing::ValuesIn(layoutCases()),
                         [](const testing::TestParamInfo<LayoutCase>& info) {
                             std::string name;
                             for (char c : info.param.name)
                                 name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return name;
                         });

}

namespace {

// The limit is kept before any pixel is decoded: one pixel past it, the
// header alone refuses the photo. (libheif bounds each side by the limit's
// square root, so an AVIF that fits is shown under a square limit.)
TEST(AVIFAndJPEGXL, APhotoPastThePixelLimitIsRefused)
{
    // 64 x 48 is 3072 pixels. The limit of 3071 must refuse it, and 4096 must let it through: its
    // square root is 64, just the longer side.
    const Samples samples = photoSamples(64, 48, 3, 8);
    std::string missing;
    const struct {
        const char* format;
        Bytes file;
    } files[] = {{"AVIF", encodeAVIF(samples, AVIFOptions{}, missing)}, {"JPEG XL", encodeJPEGXL(samples, {})}};
    for (const auto& file : files) {
        SCOPED_TRACE(file.format);
        // Unlike in the layout tests, a file that could not be made is a failure here and not a
        // skip. The loop goes on, so the other format is still tried.
        if (file.file.empty()) {
            ADD_FAILURE() << "no file was made: " << missing;
            continue;
        }
        for (const std::uint64_t limit : {std::uint64_t{64 * 48 - 1}, std::uint64_t{64 * 64}}) {
            // A new source for each limit, with the limit set before anything is read, so that
            // nothing carries over from the other one.
            Ref<CGImageSource> source = sourceOf(file.file);
            source->setMaxPixels(limit);
            imageio::Properties properties;
            std::string failure;
            const bool fits = limit == 64 * 64;
            // Reading the properties has to refuse as well as making the image, which shows that
            // the size in the header is enough.
            EXPECT_EQ(source->properties(properties, failure), fits) << failure;
            EXPECT_EQ(bool(source->createImage(failure)), fits) << failure;
        }
    }
}

}
