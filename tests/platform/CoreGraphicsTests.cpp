/*
 * Draws small images of known pixels into bitmaps in ordinary memory and compares the bytes that
 * come out, then checks which bitmap contexts are refused and what a context reports. Pixel
 * colours pass through put, which lays an RGBA out in a given byte order, then through testImage
 * and a drawing call into a Bitmap, and come back through get for comparison. The layout table
 * feeds both sides: as image formats in the parameterised cases, and as context formats in a loop.
 * Larger tests have no known colours to expect, so they draw one picture by two routes and compare
 * the results.
 */
#include "CoreGraphics/CGBitmapContext.h"
#include "CoreGraphics/CGContextDrawing.h"

#include "TestImage.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

// Channels are ints, so products and differences can be worked out without wrapping at 255; put
// narrows them to bytes. The defaulted comparison is exact on all four, alpha included.
struct RGBA {
    int r, g, b, a;
    bool operator==(const RGBA&) const = default;
};

// GoogleTest finds this overload through the argument's namespace and uses it in failure messages,
// so a mismatch reads as four numbers and not as raw bytes.
void PrintTo(const RGBA& c, std::ostream* os)
{
    *os << "(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ")";
}

// Rounds to the nearest integer where integer division would cut off: 50 at alpha 64 is 12.55 and
// gives 13. The exact comparisons below depend on the drawing code rounding to the same values.
int premultiplied(int component, int alpha)
{
    return static_cast<int>(std::lround(component * alpha / 255.0));
}

// Alpha itself stays as it is: the last corner, (200, 100, 50, 64), becomes (50, 25, 13, 64), and
// the half-transparent green becomes (0, 128, 0, 128).
RGBA premultiplied(RGBA c)
{
    return {premultiplied(c.r, c.a), premultiplied(c.g, c.a), premultiplied(c.b, c.a), c.a};
}

// Four colours, one a corner: top-left, top-right, bottom-left, bottom-right.
// Two are partly transparent.
constexpr std::array<RGBA, 4> corners{RGBA{255, 0, 0, 255}, RGBA{0, 255, 0, 128}, RGBA{0, 0, 255, 255},
                                      RGBA{200, 100, 50, 64}};

// Decides what a test writes and expects: colours already scaled by alpha, colours to be scaled
// when drawn, or a fourth byte that must be ignored so that the pixel counts as opaque.
enum class Alpha { premultiplied, straight, skipped };

// 32-bit RGB layouts, with where each byte sits in memory.
struct RGBLayout {
    const char* name;
    CGBitmapInfo info;
    // The 32-bit little-endian orders reverse the bytes of the pixel word, so alpha-last becomes
    // "ABGR" and alpha-first becomes "BGRA". The string has to agree with info, as put and get go
    // by it alone.
    const char* memory;   // R, G, B, A (alpha or unused) in memory order
    Alpha alpha;
};

// A row added here becomes a case of DrawImageLayouts and, unless its alpha is straight, a context
// layout in IntoEveryContextLayout. The name ends up in a test name, so it must be unique and made
// of letters, digits and underscores.
const RGBLayout rgbLayouts[] = {
    {"PremultipliedLast", kCGImageAlphaPremultipliedLast, "RGBA", Alpha::premultiplied},
    {"PremultipliedLast32Big", kCGImageAlphaPremultipliedLast | kCGBitmapByteOrder32Big, "RGBA", Alpha::premultiplied},
    {"PremultipliedLast32Little", kCGImageAlphaPremultipliedLast | kCGBitmapByteOrder32Little, "ABGR", Alpha::premultiplied},
    {"PremultipliedFirst", kCGImageAlphaPremultipliedFirst, "ARGB", Alpha::premultiplied},
    {"PremultipliedFirst32Big", kCGImageAlphaPremultipliedFirst | kCGBitmapByteOrder32Big, "ARGB", Alpha::premultiplied},
    {"PremultipliedFirst32Little", kCGImageAlphaPremultipliedFirst | kCGBitmapByteOrder32Little, "BGRA", Alpha::premultiplied},
    {"Last", kCGImageAlphaLast, "RGBA", Alpha::straight},
    {"Last32Little", kCGImageAlphaLast | kCGBitmapByteOrder32Little, "ABGR", Alpha::straight},
    {"First", kCGImageAlphaFirst, "ARGB", Alpha::straight},
    {"First32Big", kCGImageAlphaFirst | kCGBitmapByteOrder32Big, "ARGB", Alpha::straight},
    {"First32Little", kCGImageAlphaFirst | kCGBitmapByteOrder32Little, "BGRA", Alpha::straight},
    {"NoneSkipLast", kCGImageAlphaNoneSkipLast, "RGBA", Alpha::skipped},
    {"NoneSkipLast32Little", kCGImageAlphaNoneSkipLast | kCGBitmapByteOrder32Little, "ABGR", Alpha::skipped},
    {"NoneSkipFirst", kCGImageAlphaNoneSkipFirst, "ARGB", Alpha::skipped},
    {"NoneSkipFirst32Big", kCGImageAlphaNoneSkipFirst | kCGBitmapByteOrder32Big, "ARGB", Alpha::skipped},
    {"NoneSkipFirst32Little", kCGImageAlphaNoneSkipFirst | kCGBitmapByteOrder32Little, "BGRA", Alpha::skipped},
};

// With "BGRA", the colour (1, 2, 3, 4) is stored as 3, 2, 1, 4. Any letter but R, G or B takes the
// alpha, so a skipped byte holds a real alpha such as 64, and code that wrongly read it would draw
// a visibly different colour.
void put(std::uint8_t* pixel, const char* memory, RGBA c)
{
    for (int i = 0; i < 4; ++i) {
        const char name = memory[i];
        pixel[i] = static_cast<std::uint8_t>(name == 'R' ? c.r : name == 'G' ? c.g : name == 'B' ? c.b : c.a);
    }
}

// The inverse of put for the same memory string. All the branches are int lvalues, so the
// conditional expression can itself be assigned to and picks the channel that receives the byte.
RGBA get(const std::uint8_t* pixel, const char* memory)
{
    RGBA c{};
    for (int i = 0; i < 4; ++i) {
        const char name = memory[i];
        (name == 'R' ? c.r : name == 'G' ? c.g : name == 'B' ? c.b : c.a) = pixel[i];
    }
    return c;
}

// A bitmap of premultiplied RGBA bytes, cleared, with a context over it.
struct Bitmap {
    // The context draws straight into bytes, so the vector has to be filled before the context is
    // made and must not be resized afterwards. Creation may fail for an unsupported info; context
    // then tests false, which callers that pass their own layout check.
    Bitmap(std::size_t width, std::size_t height, CGBitmapInfo info = kCGImageAlphaPremultipliedLast)
        : width(width), height(height), bytes(width * height * 4, 0)
    {
        context = CGBitmapContextCreate(bytes.data(), width, height, 8, width * 4, CGColorSpaceCreateDeviceRGB(), info);
    }
    // Rows lie top first with no padding, so in a bitmap two pixels wide, (1, 1) starts at byte
    // 12. Coordinates are not checked against the size.
    const std::uint8_t* pixel(std::size_t x, std::size_t y) const { return bytes.data() + (y * width + x) * 4; }
    // The memory string must match the info the bitmap was made with; the default fits only the
    // default info.
    RGBA at(std::size_t x, std::size_t y, const char* memory = "RGBA") const { return get(pixel(x, y), memory); }

    std::size_t width, height;
    std::vector<std::uint8_t> bytes;
    // Declared after bytes, so it is destroyed first and the context's reference goes while the
    // memory it draws into still exists.
    Ref<CGContext> context;
};

struct LayoutCase {
    std::string name;
    // A function and not an image, so each image is built inside the test that uses it and a
    // failure to build shows up as that test's failure.
    std::function<Ref<CGImage>()> make;
    std::array<RGBA, 4> expected;   // the corners, premultiplied
};

void PrintTo(const LayoutCase& c, std::ostream* os)
{
    *os << c.name;
}

// The makers run long after this function has returned, so the outer lambdas capture their data by
// value. The pixel writers inside capture by reference, which holds because they are handed to
// testImage while the maker's own captures are alive.
std::vector<LayoutCase> layoutCases()
{
    std::vector<LayoutCase> cases;
    for (const RGBLayout& layout : rgbLayouts) {
        // Skipped layouts expect the colour unscaled and opaque: the last corner is drawn as (200,
        // 100, 50, 255) there, and as (50, 25, 13, 64) in the other layouts.
        std::array<RGBA, 4> expected{};
        for (int i = 0; i < 4; ++i)
            expected[i] = layout.alpha == Alpha::skipped ? RGBA{corners[i].r, corners[i].g, corners[i].b, 255}
                                                         : premultiplied(corners[i]);
        // Rows padded past their pixels.
        cases.push_back({layout.name,
                         [layout] {
                             // Two pixels fill 8 of the 12 bytes in a row. Code that stepped by
                             // the width in place of the row length would begin the second row
                             // inside the padding.
                             return testImage(2, 2, 32, 12, CGColorSpaceCreateDeviceRGB(), layout.info,
                                            [&](std::uint8_t* p, std::size_t x, std::size_t y) {
                                                // Row by row from the top: x 0, y 1 gives index 2,
                                                // the bottom-left corner.
                                                RGBA c = corners[y * 2 + x];
                                                // Only premultiplied layouts store scaled colours.
                                                // Straight ones store them as they are and leave the
                                                // scaling to the drawing code, yet both must end at
                                                // the same expected pixels.
                                                if (layout.alpha == Alpha::premultiplied)
                                                    c = premultiplied(c);
                                                put(p, layout.memory, c);
                                            });
                         },
                         expected});
    }
    const std::array<int, 4> greys{0, 90, 180, 255};
    const std::array<RGBA, 4> opaqueGreys{RGBA{0, 0, 0, 255}, RGBA{90, 90, 90, 255}, RGBA{180, 180, 180, 255},
                                          RGBA{255, 255, 255, 255}};
    // Rows a whole number of words apart, read in place, and rows that are not.
    for (std::size_t bytesPerRow : {4u, 3u})
        cases.push_back({"Grey8Rows" + std::to_string(bytesPerRow) + "Bytes",
                         [bytesPerRow, greys] {
                             // Two one-byte pixels leave two spare bytes in a 4-byte row and one
                             // in a 3-byte row, where the second row starts off a word boundary.
                             return testImage(2, 2, 8, bytesPerRow, CGColorSpaceCreateDeviceGray(), kCGImageAlphaNone,
                                            [&](std::uint8_t* p, std::size_t x, std::size_t y) { *p = static_cast<std::uint8_t>(greys[y * 2 + x]); });
                         },
                         opaqueGreys});
    // Paired with greys by index: 90 at alpha 128 becomes 45, 180 at alpha 0 becomes 0, and 255 at
    // alpha 64 becomes 64. The zero alpha checks that a hidden grey leaves no colour behind.
    const std::array<int, 4> alphas{255, 128, 0, 64};
    for (bool straight : {true, false}) {
        std::array<RGBA, 4> expected{};
        for (int i = 0; i < 4; ++i) {
            const int grey = premultiplied(greys[i], alphas[i]);
            expected[i] = {grey, grey, grey, alphas[i]};
        }
        cases.push_back({straight ? "GreyAlphaStraight" : "GreyAlphaPremultiplied",
                         [straight, greys, alphas] {
                             return testImage(2, 2, 16, 4, CGColorSpaceCreateDeviceGray(),
                                            straight ? kCGImageAlphaLast : kCGImageAlphaPremultipliedLast,
                                            [&](std::uint8_t* p, std::size_t x, std::size_t y) {
                                                const int i = static_cast<int>(y * 2 + x);
                                                // Both variants describe the same picture, so they
                                                // share one expected array; they differ only in
                                                // whether the scaling happens here or while drawing.
                                                p[0] = static_cast<std::uint8_t>(straight ? greys[i] : premultiplied(greys[i], alphas[i]));
                                                p[1] = static_cast<std::uint8_t>(alphas[i]);
                                            });
                         },
                         expected});
    }
    // Index 3 lies past the three-entry table: black.
    cases.push_back({"IndexedOverRGB",
                     [] {
                         // Local to the maker, so this array is gone by the time the image is
                         // drawn.
                         const std::uint8_t table[] = {10, 20, 30, 40, 50, 60, 70, 80, 90};
                         Ref<CGColorSpace> rgb = CGColorSpaceCreateDeviceRGB();
                         // The 2 is the highest valid index, not the count. The pixels hold 1, 2,
                         // 3, 0 in reading order, so the expected colours start with the second
                         // entry and the out-of-range index falls on the bottom-left pixel.
                         return testImage(2, 2, 8, 4, CGColorSpaceCreateIndexed(rgb, 2, table), kCGImageAlphaNone,
                                        [](std::uint8_t* p, std::size_t x, std::size_t y) { *p = static_cast<std::uint8_t>((y * 2 + x + 1) % 4); });
                     },
                     {RGBA{40, 50, 60, 255}, RGBA{70, 80, 90, 255}, RGBA{0, 0, 0, 255}, RGBA{10, 20, 30, 255}}});
    return cases;
}

class DrawImageLayouts : public testing::TestWithParam<LayoutCase> {};

// One image is drawn twice, first pixel for pixel and then enlarged, so the second drawing also
// shows that the first left the image usable.
TEST_P(DrawImageLayouts, TheCornersLandWhereTheyAreWithTheTopRowFirst)
{
    Ref<CGImage> image = GetParam().make();
    // An assertion that ends the test here, since the checks below mean nothing without an image.
    ASSERT_TRUE(image);
    const std::array<RGBA, 4>& expected = GetParam().expected;

    Bitmap same(2, 2);
    CGContextDrawImage(same.context, CGRectMake(0, 0, 2, 2), image);
    EXPECT_EQ(same.at(0, 0), expected[0]);
    EXPECT_EQ(same.at(1, 0), expected[1]);
    EXPECT_EQ(same.at(0, 1), expected[2]);
    EXPECT_EQ(same.at(1, 1), expected[3]);

    // Enlarged 4x: the two pixels nearest each corner sample only that corner.
    Bitmap enlarged(8, 8);
    // Destination pixels 0 and 1 have their centres at 0.125 and 0.375 in the source, before the
    // first source pixel's centre at 0.5, so there is no neighbour to blend with. Pixel 2, at
    // 0.625, would already mix two corners and is left out.
    CGContextDrawImage(enlarged.context, CGRectMake(0, 0, 8, 8), image);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(enlarged.at(i, i), expected[0]);
        EXPECT_EQ(enlarged.at(7 - i, i), expected[1]);
        EXPECT_EQ(enlarged.at(i, 7 - i), expected[2]);
        EXPECT_EQ(enlarged.at(7 - i, 7 - i), expected[3]);
    }
}

INSTANTIATE_TEST_SUITE_P(EveryImageLayout, DrawImageLayouts, testing::ValuesIn(layoutCases()),
                         [](const testing::TestParamInfo<LayoutCase>& info) { return info.param.name; });

TEST(DrawImage, IntoEveryContextLayout)
{
    // One opaque and one half-transparent pixel, with straight alpha, so the colours must be
    // scaled as well as reordered for each context.
    Ref<CGImage> image = testImage(2, 1, 32, 8, CGColorSpaceCreateDeviceRGB(), kCGImageAlphaLast,
                                 [](std::uint8_t* p, std::size_t x, std::size_t) { put(p, "RGBA", corners[x]); });
    for (const RGBLayout& layout : rgbLayouts) {
        // A context cannot be made with straight alpha; the StraightAlpha refusal below checks
        // that.
        if (layout.alpha == Alpha::straight)
            continue;
        SCOPED_TRACE(layout.name);
        Bitmap bitmap(2, 1, layout.info);
        ASSERT_TRUE(bitmap.context);
        CGContextDrawImage(bitmap.context, CGRectMake(0, 0, 2, 1), image);
        for (std::size_t x = 0; x < 2; ++x) {
            // This also holds for contexts without alpha: drawn over cleared memory, green at
            // alpha 128 leaves 128 in the green byte.
            RGBA expected = premultiplied(corners[x]);
            RGBA drawn = bitmap.at(x, 0, layout.memory);
            if (layout.alpha == Alpha::skipped)
                expected.a = drawn.a = 0;   // the unused byte says nothing
            EXPECT_EQ(drawn, expected);
        }
    }
}

TEST(DrawImage, TheRectangleCountsUpFromTheBottomRow)
{
    Ref<CGImage> red = testImage(1, 1, 32, 4, CGColorSpaceCreateDeviceRGB(), kCGImageAlphaNoneSkipLast,
                               [](std::uint8_t* p, std::size_t, std::size_t) { put(p, "RGBA", {255, 0, 0, 255}); });
    Bitmap bitmap(4, 4);
    // The rectangle spans heights 0 to 3 from the bottom, which are memory rows 3, 2 and 1. The
    // empty row is at the top only, so an upside-down drawing would fail.
    CGContextDrawImage(bitmap.context, CGRectMake(1, 0, 2, 3), red);
    for (std::size_t y = 0; y < 4; ++y)
        for (std::size_t x = 0; x < 4; ++x) {
            const bool covered = x >= 1 && x <= 2 && y >= 1;
            EXPECT_EQ(bitmap.at(x, y), (covered ? RGBA{255, 0, 0, 255} : RGBA{0, 0, 0, 0})) << x << ", " << y;
        }

    // Partly outside, flipped by negative sizes, empty, or nothing to draw with:
    // only the bitmap's own pixels are written, and nothing goes wrong.
    Bitmap clipped(4, 4);
    // It reaches from height -10 to 2 and from column 3 outwards, so what remains inside is column
    // 3 of memory rows 2 and 3. The checks look at one covered pixel and at one just past each of
    // its two inner edges.
    CGContextDrawImage(clipped.context, CGRectMake(3, -10, 100, 12), red);
    EXPECT_EQ(clipped.at(3, 3), (RGBA{255, 0, 0, 255}));
    EXPECT_EQ(clipped.at(3, 1), (RGBA{0, 0, 0, 0}));
    EXPECT_EQ(clipped.at(2, 3), (RGBA{0, 0, 0, 0}));
    Bitmap flipped(4, 4);
    // Starting at (4, 4) and extending by -4 each way covers the whole bitmap, so even the far
    // corner must be red.
    CGContextDrawImage(flipped.context, CGRectMake(4, 4, -4, -4), red);
    EXPECT_EQ(flipped.at(0, 0), (RGBA{255, 0, 0, 255}));
    Bitmap untouched(4, 4);
    // Zero width, a width that is not a number, no image and no context, one after the other. The
    // first three share a bitmap, whose 64 bytes must all still be zero at the end.
    CGContextDrawImage(untouched.context, CGRectMake(0, 0, 0, 4), red);
    CGContextDrawImage(untouched.context, CGRectMake(0, 0, NAN, 4), red);
    CGContextDrawImage(untouched.context, CGRectMake(0, 0, 4, 4), nullptr);
    CGContextDrawImage(nullptr, CGRectMake(0, 0, 4, 4), red);
    EXPECT_EQ(untouched.bytes, std::vector<std::uint8_t>(64, 0));
}

// One-pixel black and white squares, shrunk so that some samples fall on
// pixel centres: a filter that picks pixels there rather than averaging
// every pixel it covers shows black and white where there should be grey.
TEST(DrawImage, ShrinkingAveragesEveryPixel)
{
    // Each row has 252 bytes of pixels and 4 of padding. Both sides are odd multiples of the
    // scale's sample step in places: at 45 to 5, every sample is centred on a source pixel, the
    // first at 4.5.
    Ref<CGImage> checkers = testImage(63, 45, 32, 256, CGColorSpaceCreateDeviceRGB(), kCGImageAlphaNoneSkipLast,
                                    [](std::uint8_t* p, std::size_t x, std::size_t y) {
                                        const int v = (x + y) % 2 ? 255 : 0;
                                        put(p, "RGBA", {v, v, v, 255});
                                    });
    // Shrinks both directions, then only the height, then only the width, so each direction's
    // filter is tested on its own as well. A plain average of 9 alternating pixels gives 113 or
    // 142, inside the allowed 98 to 158, while a picked pixel gives 0 or 255.
    for (const CGSize size : {CGSizeMake(5, 5), CGSizeMake(63, 5), CGSizeMake(5, 45)}) {
        Bitmap bitmap(static_cast<std::size_t>(size.width), static_cast<std::size_t>(size.height));
        CGContextDrawImage(bitmap.context, CGRectMake(0, 0, size.width, size.height), checkers);
        for (std::size_t y = 0; y < bitmap.height; ++y)
            for (std::size_t x = 0; x < bitmap.width; ++x)
                EXPECT_NEAR(bitmap.at(x, y).g, 128, 30) << size.width << " x " << size.height << " at " << x << ", " << y;
    }
}

TEST(DrawImage, EnlargingBlendsNeighbours)
{
    Ref<CGImage> ramp = testImage(2, 1, 32, 8, CGColorSpaceCreateDeviceRGB(), kCGImageAlphaNoneSkipLast,
                                [](std::uint8_t* p, std::size_t x, std::size_t) {
                                    const int v = x ? 255 : 0;
                                    put(p, "RGBA", {v, v, v, 255});
                                });
    Bitmap bitmap(8, 1);
    CGContextDrawImage(bitmap.context, CGRectMake(0, 0, 8, 1), ramp);
    // The outermost pixels lie beyond the source pixels' centres, so they keep pure black and
    // white and nothing from outside the image bleeds in.
    EXPECT_EQ(bitmap.at(0, 0).g, 0);
    EXPECT_EQ(bitmap.at(7, 0).g, 255);
    // Pixels 2 to 5 fall between the two source centres, at 0.625 to 1.375, so each must be
    // brighter than the one before. Repeating the nearest source pixel would give equal neighbours
    // and fail.
    for (std::size_t x = 2; x < 6; ++x) {
        EXPECT_GT(bitmap.at(x, 0).g, bitmap.at(x - 1, 0).g);
        EXPECT_LT(bitmap.at(x, 0).g, 255);
    }
}

// An image converted band by band draws the same pixels as one read in
// place: the same opaque pixels in straight and premultiplied layouts, tall
// enough for many bands, at scales that enlarge, shrink a little and shrink
// a lot.
TEST(DrawImage, BandsJoinWithoutSeams)
{
    const auto pattern = [](std::uint8_t* p, std::size_t x, std::size_t y) {
        put(p, "RGBA", {static_cast<int>((x * 7 + y * 3) % 256), static_cast<int>((y * 5) % 256),
                        static_cast<int>((x * y) % 256), 255});
    };
    // With alpha 255 throughout, straight and premultiplied bytes are identical, so the two images
    // differ only in their declared format and thus in how they are read.
    Ref<CGImage> converted = testImage(512, 2100, 32, 2048, CGColorSpaceCreateDeviceRGB(), kCGImageAlphaLast, pattern);
    Ref<CGImage> inPlace = testImage(512, 2100, 32, 2048, CGColorSpaceCreateDeviceRGB(), kCGImageAlphaPremultipliedLast, pattern);
    // The first size shrinks the width 8 times while stretching the height from 2100 to 3000; the
    // last squeezes 300 rows into each one drawn.
    for (const CGSize size : {CGSizeMake(64, 3000), CGSizeMake(300, 1500), CGSizeMake(100, 300), CGSizeMake(30, 7)}) {
        Bitmap fromBands(static_cast<std::size_t>(size.width), static_cast<std::size_t>(size.height));
        Bitmap fromPlace(fromBands.width, fromBands.height);
        CGContextDrawImage(fromBands.context, CGRectMake(0, 0, size.width, size.height), converted);
        CGContextDrawImage(fromPlace.context, CGRectMake(0, 0, size.width, size.height), inPlace);
        // Differences are counted, so a seam gives one failure with a total and not one per byte.
        // A difference of 1 is let through as rounding between the two routes.
        std::size_t differing = 0;
        for (std::size_t i = 0; i < fromBands.bytes.size(); ++i)
            differing += std::abs(fromBands.bytes[i] - fromPlace.bytes[i]) > 1;
        EXPECT_EQ(differing, 0u) << size.width << " x " << size.height;
    }
}

// Drawn in many bands at once, an image gives the bytes one band gives: read
// in place and converted, with alpha (blended over what is there) and
// without, enlarged, shrunk a little and shrunk a lot, over part of the
// destination.
TEST(DrawImage, ParallelBandsGiveTheBytesOfOneBand)
{
    // Alpha runs through its whole range without scaling the colours, so red can exceed alpha, as
    // at (0, 10) with 30 against 10. That does not matter here, as two drawings are compared with
    // each other and not with known colours.
    const auto pattern = [](std::uint8_t* p, std::size_t x, std::size_t y) {
        put(p, "RGBA", {static_cast<int>((x * 7 + y * 3) % 256), static_cast<int>((y * 5) % 256),
                        static_cast<int>((x * y) % 256), static_cast<int>((x + y) % 256)});
    };
    const std::vector<std::pair<const char*, Ref<CGImage>>> images{
        {"in place", testImage(700, 900, 32, 2800, CGColorSpaceCreateDeviceRGB(), kCGImageAlphaPremultipliedLast, pattern)},
        {"opaque", testImage(700, 900, 32, 2800, CGColorSpaceCreateDeviceRGB(), kCGImageAlphaNoneSkipLast, pattern)},
        {"converted", testImage(700, 900, 32, 2800, CGColorSpaceCreateDeviceRGB(), kCGImageAlphaLast, pattern)}};
    for (const auto& [name, image] : images)
        for (const CGRect rect : {CGRectMake(0, 0, 1024, 1024), CGRectMake(0, 0, 600, 800), CGRectMake(0, 0, 200, 130),
                                  CGRectMake(-30, 17, 900, 700)}) {
            Bitmap one(800, 1024), many(800, 1024);
            // Both bitmaps start with the same varied bytes, which gives blending something to
            // work on and exposes any write outside the rectangle that only one of them makes.
            for (std::size_t i = 0; i < one.bytes.size(); ++i)
                one.bytes[i] = many.bytes[i] = static_cast<std::uint8_t>(i * 31 / 7);
            // Calls the inner function directly because the last argument has to be chosen: 1
            // against 7. Seven does not divide the heights drawn evenly, apart from 700. The bytes
            // must match exactly, with no allowance for rounding.
            cg::drawImage(one.context, rect, image, 1);
            cg::drawImage(many.context, rect, image, 7);
            EXPECT_TRUE(one.bytes == many.bytes) << name << " over " << rect.size.width << " x " << rect.size.height;
        }
}

// An image drawn ahead for a destination gives, drawn over it, the bytes of
// drawing it there: its pixels copied into a small bitmap (blended, with
// alpha, over what is there), and an opaque one's moved into a large one
// (Foundation/MemoryPages.h); drawn over any
// other rectangle, it is drawn as ever. Either way the drawn pixels go, and
// the next drawing draws the image again.
TEST(DrawImage, DrawnAheadGivesTheBytesOfDrawingItThere)
{
    const auto pattern = [](std::uint8_t* p, std::size_t x, std::size_t y) {
        put(p, "RGBA", {static_cast<int>((x * 7 + y * 3) % 256), static_cast<int>((y * 5) % 256),
                        static_cast<int>((x * y) % 256), static_cast<int>((x + y) % 256)});
    };
    const std::vector<std::pair<const char*, Ref<CGImage>>> images{
        {"with alpha", testImage(700, 900, 32, 2800, CGColorSpaceCreateDeviceRGB(), kCGImageAlphaPremultipliedLast, pattern)},
        {"opaque", testImage(700, 900, 32, 2800, CGColorSpaceCreateDeviceRGB(), kCGImageAlphaNoneSkipLast, pattern)},
        {"converted", testImage(700, 900, 32, 2800, CGColorSpaceCreateDeviceRGB(), kCGImageAlphaLast, pattern)}};
    // The large one is a mapping of its own (64 MiB): its pages are moved.
    for (const CGSize side : {CGSizeMake(800, 1024), CGSizeMake(4096, 4096)})
        for (const auto& [name, image] : images)
            for (const bool whole : {true, false}) {
                SCOPED_TRACE(std::string(name) + (whole ? ", over the whole bitmap" : ", over part of it") + " of " +
                             std::to_string(int(side.width)) + " x " + std::to_string(int(side.height)));
                const CGRect rect = whole ? CGRectMake(0, 0, side.width, side.height) : CGRectMake(-30, 17, 900, 700);
                Bitmap drawn(std::size_t(side.width), std::size_t(side.height));
                Bitmap expected(drawn.width, drawn.height);
                // Marks a sparse set of bytes, as filling 64 MiB for every case would be slow. The
                // step is just under 4096, so each 4096-byte stretch gets a mark, and it is one
                // more than a multiple of 4, so the marks move through all four channels.
                for (std::size_t i = 0; i < drawn.bytes.size(); i += 4093)
                    drawn.bytes[i] = expected.bytes[i] = static_cast<std::uint8_t>(i * 31 / 7);
                // The size and info must describe the bitmap drawn into next, and the call has to
                // come before that drawing.
                ASSERT_TRUE(image->drawAhead(drawn.width, drawn.height, kCGImageAlphaPremultipliedLast));
                // This bitmap goes first so that it uses up the pixels drawn ahead; the same call
                // on expected then draws the image in the ordinary way. Swapped, the reference
                // itself would be drawn from the prepared pixels.
                CGContextDrawImage(drawn.context, rect, image);
                CGContextDrawImage(expected.context, rect, image);
                EXPECT_TRUE(drawn.bytes == expected.bytes);
                // Drawing over the first result blends again where there is alpha, and checks that
                // both the image and the bitmap still work once the prepared pixels are gone.
                CGContextDrawImage(drawn.context, rect, image);
                CGContextDrawImage(expected.context, rect, image);
                EXPECT_TRUE(drawn.bytes == expected.bytes) << "drawn again";
            }
}

// One set of arguments for CGBitmapContextCreate. A case should break the rule it is named after
// and keep the others where it can, or a refusal proves little about that rule.
struct Refusal {
    const char* name;
    bool nullData;
    std::size_t width, height, bitsPerComponent, bytesPerRow;
    CGColorSpaceModel space;
    CGBitmapInfo info;
};

void PrintTo(const Refusal& c, std::ostream* os)
{
    *os << c.name;
}

class BitmapContextRefusals : public testing::TestWithParam<Refusal> {};

TEST_P(BitmapContextRefusals, MakeNoContext)
{
    const Refusal& c = GetParam();
    // 256 bytes, more than a 4 by 4 bitmap needs even with 32-byte rows, and aligned to words, so
    // neither space nor alignment explains a refusal. The oversized cases describe far more than
    // this, so they must be refused before any pixel is touched.
    std::vector<std::uint32_t> memory(64);
    Ref<CGColorSpace> rgb = CGColorSpaceCreateDeviceRGB();
    const std::uint8_t table[] = {0, 0, 0};
    // Models other than the three named give no colour space at all, which is how the NoSpace case
    // passes null.
    Ref<CGColorSpace> space = c.space == kCGColorSpaceModelRGB          ? rgb
                              : c.space == kCGColorSpaceModelMonochrome ? CGColorSpaceCreateDeviceGray()
                              : c.space == kCGColorSpaceModelIndexed    ? CGColorSpaceCreateIndexed(rgb, 0, table)
                                                                        : nullptr;
    EXPECT_FALSE(CGBitmapContextCreate(c.nullData ? nullptr : memory.data(), c.width, c.height, c.bitsPerComponent,
                                       c.bytesPerRow, space, c.info));
}

// Four times this value does not fit in 64 bits, so a row-length check that multiplies the width
// by 4 has to guard against wrapping.
constexpr std::size_t huge = std::numeric_limits<std::size_t>::max() / 2;
constexpr CGBitmapInfo rgba = kCGImageAlphaPremultipliedLast;

// RowsPastThe32BitRange gives its 2^30 pixels exactly the 2^32 bytes they need, and TooManyRows
// has rows just long enough for one pixel, so only the size is wrong in each.
INSTANTIATE_TEST_SUITE_P(
    Cases, BitmapContextRefusals,
    testing::Values(Refusal{"NoData", true, 4, 4, 8, 16, kCGColorSpaceModelRGB, rgba},
                    Refusal{"NoWidth", false, 0, 4, 8, 16, kCGColorSpaceModelRGB, rgba},
                    Refusal{"NoHeight", false, 4, 0, 8, 16, kCGColorSpaceModelRGB, rgba},
                    Refusal{"SixteenBitComponents", false, 4, 4, 16, 32, kCGColorSpaceModelRGB, rgba},
                    Refusal{"RowsShorterThanTheirPixels", false, 4, 4, 8, 15, kCGColorSpaceModelRGB, rgba},
                    Refusal{"RowsNotWholeWords", false, 4, 4, 8, 18, kCGColorSpaceModelRGB, rgba},
                    Refusal{"WidthPastSixtyFourBitsOnceTimesFour", false, huge, 1, 8, 16, kCGColorSpaceModelRGB, rgba},
                    Refusal{"RowsPastThe32BitRange", false, std::size_t{1} << 30, 1, 8, std::size_t{1} << 32,
                            kCGColorSpaceModelRGB, rgba},
                    Refusal{"TooManyRows", false, 1, std::size_t{1} << 32, 8, 4, kCGColorSpaceModelRGB, rgba},
                    Refusal{"GreySpace", false, 4, 4, 8, 16, kCGColorSpaceModelMonochrome, rgba},
                    Refusal{"IndexedSpace", false, 4, 4, 8, 16, kCGColorSpaceModelIndexed, rgba},
                    Refusal{"NoSpace", false, 4, 4, 8, 16, kCGColorSpaceModelUnknown, rgba},
                    Refusal{"StraightAlpha", false, 4, 4, 8, 16, kCGColorSpaceModelRGB, kCGImageAlphaLast},
                    Refusal{"NoAlphaByte", false, 4, 4, 8, 16, kCGColorSpaceModelRGB, kCGImageAlphaNone},
                    Refusal{"AlphaOnly", false, 4, 4, 8, 16, kCGColorSpaceModelRGB, kCGImageAlphaOnly},
                    Refusal{"SixteenBitByteOrder", false, 4, 4, 8, 16, kCGColorSpaceModelRGB, rgba | (1 << 12)},
                    Refusal{"FloatComponents", false, 4, 4, 8, 16, kCGColorSpaceModelRGB, rgba | 0x100}),
    [](const testing::TestParamInfo<Refusal>& info) { return info.param.name; });

TEST(BitmapContext, DescribesItsBitmapAndIsReleasedByItsMaker)
{
    // Three rows of eight words, 96 bytes. Five pixels take 20 of each row's 32 bytes, so a getter
    // that worked out the row length from the width would answer wrongly, and unequal sides show
    // up swapped ones.
    std::vector<std::uint32_t> memory(3 * 8);
    Ref<CGContext> context = CGBitmapContextCreate(memory.data(), 5, 3, 8, 32, CGColorSpaceCreateDeviceRGB(),
                                                   kCGImageAlphaNoneSkipFirst | kCGBitmapByteOrder32Little);
    ASSERT_TRUE(context);
    EXPECT_EQ(CGBitmapContextGetData(context), memory.data());
    EXPECT_EQ(CGBitmapContextGetWidth(context), 5u);
    EXPECT_EQ(CGBitmapContextGetHeight(context), 3u);
    EXPECT_EQ(CGBitmapContextGetBytesPerRow(context), 32u);
    EXPECT_EQ(CGColorSpaceGetModel(CGBitmapContextGetColorSpace(context)), kCGColorSpaceModelRGB);
    EXPECT_EQ(CGBitmapContextGetBitmapInfo(context), kCGImageAlphaNoneSkipFirst | kCGBitmapByteOrder32Little);
    // The release has to clear the caller's own reference as well as give it up, which the last
    // check confirms.
    CGContextRelease(context);
    EXPECT_FALSE(context);
}

}
