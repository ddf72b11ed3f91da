// Each program's button, as its interface description makes it, shows its
// whole title in the face the interface was designed with; where no face of
// those metrics is installed, another takes its place without a word.

#include "PNGImage.h"
#include "ProgramRun.h"

#include "UIKit/TextLine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

namespace {

// The button's frame in both descriptions: (110, 423, 100 x 37).
constexpr int buttonLeft = 110, buttonTop = 423, buttonWidth = 100, buttonHeight = 37;
// The title's room: the button less its rounded ends (9 points each).
constexpr int titleLeft = buttonLeft + 9, titleRight = buttonLeft + buttonWidth - 9;

// How many columns of the button's inside hold something other than its
// white: the title's ink.
int titleInkColumns(const PNGImage& screen)
{
    int left = titleRight, right = titleLeft - 1;
    for (int y = buttonTop + 2; y < buttonTop + buttonHeight - 2; ++y)
        for (int x = titleLeft; x < titleRight; ++x)
            if (screen.at(x, y) != RGBA{255, 255, 255, 255}) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    return std::max(0, right - left + 1);
}

std::optional<PNGImage> firstScreen(const std::string& program, const std::vector<std::string>& environment,
                                    ProgramRun& run)
{
    TemporaryFolder folder;
    run = ProgramRun::of(program, {"--headless", "--run-for", "0.1", "--capture", folder.file("screen.png")},
                         environment);
    return PNGImage::read(folder.file("screen.png"));
}

struct Button {
    const char* program;
    const char* path;
    const char* title;
};

void PrintTo(const Button& button, std::ostream* os)
{
    *os << button.program;
}

class ButtonTitle : public testing::TestWithParam<Button> {};

TEST_P(ButtonTitle, IsDrawnWhole)
{
    ProgramRun run;
    const std::optional<PNGImage> screen = firstScreen(GetParam().path, {}, run);
    ASSERT_EQ(run.status, 0) << run.errors;
    ASSERT_TRUE(screen);

    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    cairo_t* cairo = cairo_create(surface);
    const double whole = TextLine(cairo, GetParam().title, {15, FontWeight::bold}).inkBounds().size.width;
    cairo_destroy(cairo);
    cairo_surface_destroy(surface);
    EXPECT_LE(whole, titleRight - titleLeft);
    EXPECT_NEAR(titleInkColumns(*screen), whole, 1.0) << "the title is cut short";
}

INSTANTIATE_TEST_SUITE_P(Programs, ButtonTitle, testing::Values(
    Button{"Pelorin", PELORIN_PROGRAM, "Photo"},
    Button{"PhotoSaving", PELORIN_PHOTOSAVING_PROGRAM, "Save Photo"}),
    [](const testing::TestParamInfo<Button>& info) { return std::string(info.param.program); });

// fontconfig set up with DejaVu Sans alone, wider than Helvetica.
TEST(WithoutTheInterfacesFace, AnotherFaceDrawsTheTitleWithoutAWord)
{
    TemporaryFolder fonts;
    writeFile(fonts.file("fonts.conf"), "<?xml version=\"1.0\"?>\n"
                                        "<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
                                        "<fontconfig>\n"
                                        "  <dir>/usr/share/fonts/truetype/dejavu</dir>\n"
                                        "  <cachedir>" + fonts.file("cache") + "</cachedir>\n"
                                        "  <include ignore_missing=\"yes\">/etc/fonts/conf.d</include>\n"
                                        "</fontconfig>\n");
    ProgramRun run;
    const std::optional<PNGImage> screen =
        firstScreen(PELORIN_PHOTOSAVING_PROGRAM, {"FONTCONFIG_FILE=" + fonts.file("fonts.conf")}, run);
    ASSERT_EQ(run.status, 0) << run.errors;
    ASSERT_TRUE(screen);
    EXPECT_EQ(run.errors, "");
    EXPECT_EQ(run.output, "");
    // "Save Photo" does not fit there: its start and an ellipsis fill the room.
    EXPECT_GT(titleInkColumns(*screen), (titleRight - titleLeft) * 3 / 4);
}

}
