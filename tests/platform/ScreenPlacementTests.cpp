/*
 * Checks the arithmetic that fits a screen of 320 by 480 points into a window, and a window into a
 * display. Each row of the two tables becomes a test of its own: a window row goes through
 * ScreenPlacement, a display row through fittedScale. The window tests also go the other way,
 * turning a window pixel back into a point of the screen. The remaining tests cover images placed
 * on the screen and the scale taken from a display's dots per inch.
 */
#include "backend/sdl/ScreenPlacement.h"
#include "backend/sdl/WindowFit.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using backend::PixelRect;
using backend::ScreenPlacement;

struct WindowCase {
    std::string name;
    int windowWidth, windowHeight;   // pixels
    double scale;
    // The rectangle expected, in window pixels; a width of 0 marks a row whose exact rectangle is
    // not compared.
    PixelRect screen;
};

// Exact multiples, fractions, and windows wider and taller than the screen.
const WindowCase windowCases[] = {
    {"One", 320, 480, 1, {0, 0, 320, 480}},
    {"Two", 640, 960, 2, {0, 0, 640, 960}},
    {"Three", 960, 1440, 3, {0, 0, 960, 1440}},
    {"OneAndAQuarter", 400, 600, 1.25, {0, 0, 400, 600}},
    {"OneAndAHalf", 480, 720, 1.5, {0, 0, 480, 720}},
    {"OneAndThreeQuarters", 560, 840, 1.75, {0, 0, 560, 840}},
    {"WideLetterbox", 1920, 1080, 2.25, {600, 0, 720, 1080}},
    {"TallLetterbox", 640, 1400, 2, {0, 220, 640, 960}},
    {"FractionWideAndTall", 1001, 1003, 1003.0 / 480, {0, 0, 0, 0}},   // screen checked below
    {"SmallerThanThePoints", 160, 480, 0.5, {0, 120, 160, 240}},
};

class ScreenPlacementInWindows : public testing::TestWithParam<WindowCase> {};

TEST_P(ScreenPlacementInWindows, PlacesTheScreenWholeCentredAndMapsTapsBack)
{
    const WindowCase& c = GetParam();
    const ScreenPlacement placement(320, 480, c.windowWidth, c.windowHeight);
    EXPECT_DOUBLE_EQ(placement.scale(), c.scale);
    const PixelRect screen = placement.screen();
    // A 1001 by 1003 window gives 1003 / 480 = 2.0896, and 320 times that is 668.67 pixels, no
    // whole width, so that row relies on the tolerant checks below.
    if (c.screen.width > 0) {
        EXPECT_EQ(screen.left, c.screen.left);
        EXPECT_EQ(screen.top, c.screen.top);
        EXPECT_EQ(screen.width, c.screen.width);
        EXPECT_EQ(screen.height, c.screen.height);
    }
    // Never out of the window, never out of shape, centred to the pixel.
    EXPECT_LE(screen.left + screen.width, c.windowWidth);
    EXPECT_LE(screen.top + screen.height, c.windowHeight);
    EXPECT_NEAR(static_cast<double>(screen.width) / screen.height, 320.0 / 480.0, 2.0 / screen.height);
    // An odd remainder cannot be halved: 1001 - 668 = 333 leaves margins of 166 and 167, hence the
    // allowance of 1.
    EXPECT_LE(std::abs((c.windowWidth - screen.width) - 2 * screen.left), 1);
    EXPECT_LE(std::abs((c.windowHeight - screen.height) - 2 * screen.top), 1);

    // A tap on "Photo" (the button at 160, 440) lands there.
    const double x = screen.left + 160 * placement.scale();
    const double y = screen.top + 440 * placement.scale();
    const std::optional<ScreenPlacement::Point> photo = placement.pointInside(x, y);
    ASSERT_TRUE(photo);
    // One window pixel covers 1 / scale points, so at scale 0.5 the answer may be 2 points off.
    EXPECT_NEAR(photo->x, 160, 1.0 / placement.scale());
    EXPECT_NEAR(photo->y, 440, 1.0 / placement.scale());

    // Outside the screen nothing begins, though a drag follows there.
    EXPECT_FALSE(placement.pointInside(screen.left - 1, y));
    EXPECT_FALSE(placement.pointInside(x, screen.top + screen.height + 1));
    // pointAt does not clamp: left of the screen it gives a negative x, where pointInside gives
    // nothing.
    EXPECT_LT(placement.pointAt(screen.left - 1, y).x, 0);
}

INSTANTIATE_TEST_SUITE_P(Windows, ScreenPlacementInWindows, testing::ValuesIn(windowCases),
                         [](const testing::TestParamInfo<WindowCase>& info) { return info.param.name; });

TEST(ScreenPlacement, AnImageComposedAtAnotherScaleIsStretchedOverTheScreen)
{
    // The scale is the smaller of 1000 / 320 and 960 / 480, so 2; the screen is 640 wide, with
    // (1000 - 640) / 2 = 180 to its left.
    const ScreenPlacement placement(320, 480, 1000, 960);
    const PixelRect same = placement.placeImage(640, 960);
    EXPECT_EQ(same.left, 180);
    EXPECT_EQ(same.width, 640);
    const PixelRect older = placement.placeImage(320, 480);
    EXPECT_EQ(older.left, 180);
    EXPECT_EQ(older.width, 640);
    EXPECT_EQ(older.height, 960);
}

struct FitCase {
    std::string name;
    double wanted;
    int usableWidth, usableHeight;
    double opened;
};

// The tighter side decides, rounded down to a quarter: 854 / 480 = 1.78 opens at 1.75, and 300 /
// 480 = 0.625 at 0.5. An area of 0 by 0 leaves the wanted scale as it is.
const FitCase fitCases[] = {
    {"Fits", 2, 1920, 1080 * 2, 2},
    {"FitsExactly", 2, 640, 960, 2},
    {"TooTallLowersToAQuarterStep", 2, 800, 900 - 46, 1.75},
    {"TooWide", 3, 700, 2000, 2},
    {"AFractionThatFits", 1.5, 1920, 1080, 1.5},
    {"NotEvenOne", 1, 300, 300, 0.5},
    {"UnknownArea", 3, 0, 0, 3},
};

class WindowFitOnOutputs : public testing::TestWithParam<FitCase> {};

TEST_P(WindowFitOnOutputs, OpensNoLargerThanTheUsableArea)
{
    const FitCase& c = GetParam();
    EXPECT_DOUBLE_EQ(backend::fittedScale(c.wanted, 320, 480, c.usableWidth, c.usableHeight), c.opened);
}

INSTANTIATE_TEST_SUITE_P(Outputs, WindowFitOnOutputs, testing::ValuesIn(fitCases),
                         [](const testing::TestParamInfo<FitCase>& info) { return info.param.name; });

TEST(WindowFit, TheDisplaysDotsPerInchGiveAWholeStepFromOneToThree)
{
    EXPECT_EQ(backend::scaleForDPI(96), 1);
    EXPECT_EQ(backend::scaleForDPI(140), 1);
    EXPECT_EQ(backend::scaleForDPI(192), 2);
    EXPECT_EQ(backend::scaleForDPI(50), 1);
    EXPECT_EQ(backend::scaleForDPI(600), 3);
    // Comparisons with NaN are false, so a plain clamp would let it through, and converting it to
    // an integer is undefined; it has to end at 1 like the low values.
    EXPECT_EQ(backend::scaleForDPI(std::numeric_limits<float>::quiet_NaN()), 1);
}

}
