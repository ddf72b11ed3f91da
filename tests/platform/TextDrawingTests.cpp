// The interface's text: its titles and labels fit their rooms whole in the
// face it was designed with; the picker's text in every script is drawn as
// Pango itself draws the same string (shaped, in reading order, in the
// installed font that has each character), right-to-left names at the row's
// right edge, and too long a name ended by Pango's own ellipsis.

#include "Photos/PhotoLibrary.h"
#include "UIKit/ImagePicker/AlbumTableView.h"
#include "UIKit/ImagePicker/PickerDrawing.h"
#include "UIKit/TextLine.h"

#include <gtest/gtest.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

using Surface = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;

Surface whiteSurface(int width, int height)
{
    Surface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height), &cairo_surface_destroy);
    cairo_t* cairo = cairo_create(surface.get());
    cairo_set_source_rgb(cairo, 1, 1, 1);
    cairo_paint(cairo);
    cairo_destroy(cairo);
    return surface;
}

// The surface's pixels inside the box that holds every pixel not white.
struct Ink {
    int left = 0, top = 0, width = 0, height = 0;
    std::vector<std::uint32_t> pixels;
    bool operator==(const Ink&) const = default;
};

Ink inkOf(cairo_surface_t* surface)
{
    cairo_surface_flush(surface);
    const int width = cairo_image_surface_get_width(surface);
    const int height = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    auto at = [&](int x, int y) { return reinterpret_cast<const std::uint32_t*>(data + y * stride)[x] & 0xFFFFFF; };
    int left = width, right = -1, top = height, bottom = -1;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (at(x, y) != 0xFFFFFF) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    Ink ink;
    if (right < 0)
        return ink;
    ink = {left, top, right - left + 1, bottom - top + 1, {}};
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x)
            ink.pixels.push_back(at(x, y));
    return ink;
}

// Pango's own layout of the text in the interface's bold 18-point face.
PangoLayout* interfaceLayout(cairo_t* cairo, const std::string& text)
{
    PangoLayout* layout = pango_cairo_create_layout(cairo);
    PangoFontDescription* font = pango_font_description_new();
    pango_font_description_set_family(font, interfaceFontFamily);
    pango_font_description_set_weight(font, PANGO_WEIGHT_BOLD);
    pango_font_description_set_absolute_size(font, 18 * PANGO_SCALE);
    pango_layout_set_font_description(layout, font);
    pango_font_description_free(font);
    pango_layout_set_text(layout, text.c_str(), -1);
    return layout;
}

// Pango's own drawing of that layout, its baseline on a whole pixel,
// ellipsized to the width if one is given.
Ink pangosOwn(const std::string& text, int width = -1)
{
    Surface surface = whiteSurface(400, 60);
    cairo_t* cairo = cairo_create(surface.get());
    PangoLayout* layout = interfaceLayout(cairo, text);
    if (width > 0) {
        pango_layout_set_width(layout, width * PANGO_SCALE);
        pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
    }
    EXPECT_EQ(pango_layout_get_unknown_glyphs_count(layout), 0) << "no installed font has every character of " << text;
    cairo_set_source_rgb(cairo, 0, 0, 0);
    cairo_move_to(cairo, 20, 40 - static_cast<double>(pango_layout_get_baseline(layout)) / PANGO_SCALE);
    pango_cairo_show_layout(cairo, layout);
    g_object_unref(layout);
    cairo_destroy(cairo);
    return inkOf(surface.get());
}

Ink pickersOwn(const std::string& text, double width = 380)
{
    Surface surface = whiteSurface(400, 60);
    cairo_t* cairo = cairo_create(surface.get());
    picker::drawText(cairo, text, CGRectMake(10, 0, static_cast<CGFloat>(width), 60), 18, picker::Weight::bold,
                     picker::Align::leading, {0, 0, 0});
    cairo_destroy(cairo);
    return inkOf(surface.get());
}

// The same pixels, wherever each drawing put them.
void expectSameGlyphs(Ink drawn, Ink expected)
{
    ASSERT_GT(expected.width, 0);
    drawn.left = expected.left = 0;
    drawn.top = expected.top = 0;
    EXPECT_EQ(drawn.width, expected.width);
    EXPECT_EQ(drawn.height, expected.height);
    EXPECT_TRUE(drawn == expected);
}

struct Name {
    const char* script;
    const char* text;
    bool rightToLeft;
};

class NameInEveryScript : public testing::TestWithParam<Name> {};

TEST_P(NameInEveryScript, IsDrawnAsPangoDrawsIt)
{
    expectSameGlyphs(pickersOwn(GetParam().text), pangosOwn(GetParam().text));
}

// In an album's row the name begins at the reading edge: after the
// thumbnail for a name read left to right, before the chevron for one read
// right to left.
TEST_P(NameInEveryScript, BeginsAtTheRowsReadingEdge)
{
    auto library = std::make_shared<photos::Library>();
    library->albums.push_back({});
    library->albums.back().name = GetParam().text;
    Ref<AlbumTableView> table = make<AlbumTableView>(&AlbumTableView::initWithFrame, CGRectMake(0, 0, 320, 57));
    table->show(library, {});
    table->displayIfNeeded();
    CGImage* pixels = table->layer()->contents();
    ASSERT_NE(pixels, nullptr);
    // The name is black; the count beside it grey, and lighter still where it is smoothed.
    int left = 320, right = -1;
    for (std::size_t y = 0; y < 56; ++y)
        for (int x = 60; x < 320; ++x) {
            const std::uint32_t pixel = reinterpret_cast<const std::uint32_t*>(pixels->row(y))[x];
            if (((pixel >> 16) & 0xFF) < 60 && ((pixel >> 8) & 0xFF) < 60 && (pixel & 0xFF) < 60) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
    ASSERT_GE(right, 0);
    const int nameLeft = 55 + 11, nameRight = 320 - 30;
    if (GetParam().rightToLeft) {
        EXPECT_GE(right, nameRight - 4);
        EXPECT_LE(right, nameRight);
    } else {
        EXPECT_GE(left, nameLeft);
        EXPECT_LE(left, nameLeft + 4);
    }
}

INSTANTIATE_TEST_SUITE_P(Scripts, NameInEveryScript, testing::Values(
    Name{"Japanese", "京都の秋", false},
    Name{"Chinese", "北京 2026", false},
    Name{"Korean", "서울 여행", false},
    Name{"Hebrew", "חופשה בים", true},
    Name{"Arabic", "عطلة الصيف", true}),
    [](const testing::TestParamInfo<Name>& info) { return std::string(info.param.script); });

TEST(PickerText, EmojiAreDrawnInTheirOwnFontNotAsBoxes)
{
    expectSameGlyphs(pickersOwn("Party \U0001F389\U0001F382"), pangosOwn("Party \U0001F389\U0001F382"));
}

struct LongName {
    const char* script;
    const char* text;
};

void PrintTo(const LongName& c, std::ostream* os)
{
    *os << c.script;
}

class LongNameInEveryScript : public testing::TestWithParam<LongName> {};

// Pango chooses the ellipsis from the text where the line is cut (a
// midline one after a wide character, as in Chinese, Japanese or emoji)
// and the font that has it; the picker's is the one Pango gives.
TEST_P(LongNameInEveryScript, EndsInPangosEllipsis)
{
    const std::string name = GetParam().text;
    const Ink shortened = pickersOwn(name, 150);
    EXPECT_LE(shortened.width, 150);
    expectSameGlyphs(shortened, pangosOwn(name, 150));
}

INSTANTIATE_TEST_SUITE_P(Scripts, LongNameInEveryScript, testing::Values(
    LongName{"Latin", "A very long album name that will not fit in its row"},
    LongName{"Japanese", "京都の秋の紅葉と嵐山の竹林を歩いた日"},
    LongName{"Chinese", "北京 2026 年 春节 长城 故宫 天坛 颐和园"},
    LongName{"Korean", "서울 여행 경복궁 남산타워 명동 한강 공원"},
    LongName{"Hebrew", "חופשה בים המלח עם כל המשפחה בקיץ"},
    LongName{"Arabic", "عطلة الصيف على شاطئ البحر مع العائلة"},
    LongName{"Emoji", "\U0001F389\U0001F382\U0001F388 \U0001F381\U0001F973\U0001F38A\U0001F386\U0001F387\U0001F9E8"
                      "\U0001F380\U0001F381"},
    LongName{"EmojiAfterLatin", "Birthday party \U0001F389\U0001F382\U0001F388\U0001F381\U0001F973\U0001F38A"
                                "\U0001F386\U0001F387"}),
    [](const testing::TestParamInfo<LongName>& info) { return std::string(info.param.script); });

struct Label {
    const char* what;
    const char* text;
    double size;   // in points, as its view sets it
    FontWeight weight;
    double room;   // what its view leaves it, in points
};

void PrintTo(const Label& label, std::ostream* os)
{
    *os << label.what;
}

class InterfaceLabel : public testing::TestWithParam<Label> {};

// Each was sized on the screen it was designed for to fit in the face it was
// designed with; in a wider face "Save Photo" is cut short in its button.
TEST_P(InterfaceLabel, FitsItsRoomWhole)
{
    Surface surface = whiteSurface(1, 1);
    cairo_t* cairo = cairo_create(surface.get());
    const Label& label = GetParam();
    EXPECT_LE(TextLine(cairo, label.text, {label.size, label.weight}).width(), label.room);
    cairo_destroy(cairo);
}

// A button's title has its width less the rounded ends (9 points each); the
// picker's title is centred between Cancel (5 points from the edge, sized to
// its own title, as the back button is) and as wide a room on its other side.
INSTANTIATE_TEST_SUITE_P(Interface, InterfaceLabel, testing::Values(
    Label{"PhotoButton", "Photo", 15, FontWeight::bold, 100 - 2 * 9},
    Label{"SavePhotoButton", "Save Photo", 15, FontWeight::bold, 100 - 2 * 9},
    Label{"PickerTitle", "Photo Albums", 19, FontWeight::bold, 320 - 2 * (5 + 60 + 4)},
    Label{"EmptyAlbum", "No Photos", 20, FontWeight::bold, 320},
    Label{"AlertTitle", "File Not Saved", 18, FontWeight::bold, 284 - 2 * 16},
    Label{"AlertButton", "OK", 17, FontWeight::bold, 284 - 2 * 11 - 2 * 6}),
    [](const testing::TestParamInfo<Label>& info) { return std::string(info.param.what); });

// The families of the fonts Pango set the layout's runs in, in order.
std::vector<std::string> runFamilies(PangoLayout* layout)
{
    std::vector<std::string> families;
    PangoLayoutIter* run = pango_layout_get_iter(layout);
    do {
        if (const PangoLayoutRun* glyphs = pango_layout_iter_get_run_readonly(run)) {
            PangoFontDescription* font = pango_font_describe(glyphs->item->analysis.font);
            families.emplace_back(pango_font_description_get_family(font));
            pango_font_description_free(font);
        }
    } while (pango_layout_iter_next_run(run));
    pango_layout_iter_free(run);
    return families;
}

// Helvetica's faces have no Japanese: those characters come from another
// installed font, in the same line, and are drawn, not shown as boxes.
TEST(InterfaceFace, CharactersItLacksComeFromAFontThatHasThem)
{
    const std::string text = "Photo \u5199\u771F";   // "Photo", then "photo" in Japanese
    Surface surface = whiteSurface(1, 1);
    cairo_t* cairo = cairo_create(surface.get());
    PangoLayout* mixed = interfaceLayout(cairo, text);
    PangoLayout* latin = interfaceLayout(cairo, "Photo");
    const std::vector<std::string> families = runFamilies(mixed);
    ASSERT_EQ(families.size(), 2U);
    EXPECT_EQ(families[0], runFamilies(latin).at(0));
    EXPECT_NE(families[1], families[0]);
    EXPECT_EQ(pango_layout_get_unknown_glyphs_count(mixed), 0);
    g_object_unref(latin);
    g_object_unref(mixed);
    cairo_destroy(cairo);

    Surface drawn = whiteSurface(400, 60);
    cairo = cairo_create(drawn.get());
    TextLine(cairo, text, {18, FontWeight::bold}).draw(20, 40, {0, 0, 0});
    cairo_destroy(cairo);
    expectSameGlyphs(inkOf(drawn.get()), pangosOwn(text));
}

}
