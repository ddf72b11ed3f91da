// A GIF's first frame as viewers compose it, against small files made here:
// each picture is 8 x 8 pixels, one letter a pixel (r red, g green, b blue,
// w white, k black; '.' transparent, in an image its transparent colour).

#include "ImageTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace {

using Picture = std::vector<std::string>;

// Width and height of the screen in each file here, so a full picture is 64 pixels. The pixel
// limit in the bounds test is worked out from it too.
constexpr int side = 8;
// A letter's position is its palette index, r 0 up to k 4 and '.' 5, so this order and that of the
// palette must change together.
const std::string letters = "rgbwk.";
// The sixth entry is the colour given to '.'. It differs from the five others, so if it were ever
// drawn as an opaque pixel, pictureOf would show '?' and the comparison would fail.
const std::vector<std::array<std::uint8_t, 3>> palette{{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255},
                                                       {0, 0, 0}, {9, 9, 9}};
// Index of '.' in letters, and also the number of opaque letters before it, which is how pictureOf
// uses it as a loop bound.
constexpr int transparentLetter = 5;

// Turns rows of letters into an image with its corner at left, top. The width is that of the first
// row, so the rows must be equally long, or the indices no longer match width times height.
GIFFrame image(int left, int top, const Picture& rows)
{
    GIFFrame frame;
    frame.left = left;
    frame.top = top;
    frame.height = static_cast<int>(rows.size());
    frame.width = rows.empty() ? 0 : static_cast<int>(rows[0].size());
    for (const std::string& row : rows)
        for (char letter : row) {
            // Only characters found in letters may be used: for another one find gives npos, which
            // the cast cuts to 255, an index beyond the six palette entries.
            const auto index = static_cast<std::uint8_t>(letters.find(letter));
            frame.indices.push_back(index);
            // The transparent index is set only when a '.' occurs, so a picture without one is
            // written as an image that has no transparent colour of its own.
            if (index == transparentLetter)
                frame.transparentIndex = transparentLetter;
        }
    return frame;
}

// One letter over a rectangle, by default the whole screen. A height of 0 makes no rows, and image
// then takes the width as 0 too, whatever was asked for; sized keeps both numbers.
GIFFrame filled(char letter, int left = 0, int top = 0, int width = side, int height = side)
{
    return image(left, top, Picture(static_cast<std::size_t>(height), std::string(static_cast<std::size_t>(width), letter)));
}

// This and the next helpers take the frame by value and return the changed copy, so they can be
// nested around filled or image within one expression.
GIFFrame withDelay(GIFFrame frame, int delay)
{
    frame.delay = delay;
    return frame;
}

GIFFrame disposedBy(GIFFrame frame, int disposal)
{
    frame.disposal = disposal;
    return frame;
}

// The loop extension goes ahead of the image passed here, so the choice of frame decides where in
// the file it stands. The cases put it before the first, second and third image.
GIFFrame looping(GIFFrame frame, int loops = 0)
{
    frame.loopsBefore = loops;
    return frame;
}

// Gives the image data bytes as they are to stand in the file, for forms the encoder would not
// make from indices, such as none at all, or a code size of 12 with one block of two bytes and the
// closing zero.
GIFFrame withData(GIFFrame frame, Bytes data)
{
    frame.data = std::move(data);
    return frame;
}

// An image without indices whose width or height is 0. It sets the numbers directly because rows
// of letters can't tell a width when there are no rows, as in 3 x 0.
GIFFrame sized(int width, int height)
{
    GIFFrame frame;
    frame.left = frame.top = 2;
    frame.width = width;
    frame.height = height;
    return frame;
}

Bytes gif(const std::vector<GIFFrame>& frames) { return encodeGIF(side, side, palette, frames); }

// The four quadrants of the screen as tiles, one colour each.
std::vector<GIFFrame> tiles()
{
    return {filled('r', 0, 0, 4, 4), filled('g', 4, 0, 4, 4), filled('b', 0, 4, 4, 4), filled('w', 4, 4, 4, 4)};
}

// What the four tiles give together. This and the next picture are copied into compositionCases
// when that array is initialised, so they must stay defined above it.
const Picture quadrants{"rrrrgggg", "rrrrgggg", "rrrrgggg", "rrrrgggg",
                        "bbbbwwww", "bbbbwwww", "bbbbwwww", "bbbbwwww"};
const Picture clear(side, std::string(side, '.'));

// Drops the trailer, the file's last byte, so the data stops exactly between two records and not
// inside an image. The file must not be empty.
Bytes withoutTrailer(Bytes file)
{
    file.pop_back();
    return file;
}

// Overwrites the trailer, so that the reader comes upon an 'x' where a record should begin. That
// is neither an image, an extension nor a trailer.
Bytes withTrailingBytes(Bytes file)
{
    file.back() = 'x';
    file.insert(file.end(), {'j', 'u', 'n', 'k'});
    return file;
}

// One file and what must come of it. The file is a function so that its bytes are built when the
// test runs, not while the table is initialised.
struct CompositionCase {
    const char* name;
    std::function<Bytes()> file;
    Picture expected;
    // May be true for a frame that turns out opaque, as in the case of the image restored by
    // disposal 3, but not false for one with transparent pixels.
    bool propertiesAlpha;    // what the header walk tells, without decoding
    // A part of the text is enough. With nullptr the test demands an empty warning.
    const char* warning;     // in the warning; none for a sound file
};

// The images are composed in order up to the first with a delay, or to the last if none has one. A
// loop extension before the first or second image cuts this short after the first image. Disposal
// is applied only when a further image of the frame follows.
const CompositionCase compositionCases[] = {
    {"tiles without delays show whole", [] { return gif(tiles()); }, quadrants, false, nullptr},
    {"tiles up to the first with a delay",
     [] {
         // The delay on the second tile ends the frame there, so the red and green tiles fill the
         // upper half and the lower half stays transparent.
         std::vector<GIFFrame> frames = tiles();
         frames[1].delay = 10;
         return gif(frames);
     },
     {"rrrrgggg", "rrrrgggg", "rrrrgggg", "rrrrgggg", "........", "........", "........", "........"}, true, nullptr},
    {"a delay on the first image shows it alone",
     [] { return gif({withDelay(filled('r'), 5), filled('g')}); }, Picture(side, "rrrrrrrr"), false, nullptr},
    {"the last image when none has a delay",
     [] { return gif({filled('r'), filled('g'), filled('b')}); }, Picture(side, "bbbbbbbb"), false, nullptr},
    {"an image beyond the screen is clipped to it",
     [] {
         // Placed at 4, 2, only its columns 0 to 3 and rows 0 to 5 fall on the screen: four rows
         // of red, then two of blue.
         GIFFrame beyond = image(4, 2, {"rrrrgggg", "rrrrgggg", "rrrrgggg", "rrrrgggg",
                                        "bbbbwwww", "bbbbwwww", "bbbbwwww", "bbbbwwww"});
         // The white image starts at column 9, past the last column 7, so nothing of it may show.
         return gif({beyond, filled('w', 9, 0, 4, 4)});
     },
     {"........", "........", "....rrrr", "....rrrr", "....rrrr", "....rrrr", "....bbbb", "....bbbb"}, true,
     nullptr},
    {"images of no width or height draw nothing",
     [] { return gif({sized(0, 4), filled('g', 0, 0, 4, 8), sized(4, 0)}); },
     Picture(side, "gggg...."), true, nullptr},
    {"only images of no size give the transparent screen", [] { return gif({sized(0, 0), sized(3, 0)}); }, clear,
     true, nullptr},
    // Encoders write an image of no pixels in other ways than its end code.
    {"an image of no size without data draws nothing", [] { return gif({withData(sized(0, 0), {})}); }, clear, true,
     nullptr},
    {"an image of no size without data is followed by the next",
     [] { return gif({withData(sized(0, 3), {}), filled('g', 0, 0, 4, 8), withData(sized(5, 0), {})}); },
     Picture(side, "gggg...."), true, nullptr},
    {"an image of no size with a code size past 8 draws nothing",
     [] { return gif({withData(sized(0, 0), {12, 2, 0xff, 0x0f, 0}), filled('g', 0, 0, 4, 8)}); },
     Picture(side, "gggg...."), true, nullptr},
    {"a looping GIF shows its first image alone",
     [] {
         std::vector<GIFFrame> frames = tiles();
         frames[0] = looping(frames[0]);
         return gif(frames);
     },
     {"rrrr....", "rrrr....", "rrrr....", "rrrr....", "........", "........", "........", "........"}, true, nullptr},
    {"a loop extension before the second image still shows the first alone",
     [] {
         std::vector<GIFFrame> frames = tiles();
         frames[1] = looping(frames[1], 3);
         return gif(frames);
     },
     {"rrrr....", "rrrr....", "rrrr....", "rrrr....", "........", "........", "........", "........"}, true, nullptr},
    {"a loop extension after the second image comes too late for the frame",
     [] {
         // The extension stands before the third tile, when two images have already gone by, so
         // all four tiles are still composed.
         std::vector<GIFFrame> frames = tiles();
         frames[2] = looping(frames[2]);
         return gif(frames);
     },
     quadrants, false, nullptr},
    {"a looping GIF's first image is shown as drawn, not disposed of",
     [] { return gif({looping(disposedBy(filled('r'), 2)), filled('g', 0, 0, 4, 4)}); }, Picture(side, "rrrrrrrr"),
     false, nullptr},
    {"a looping GIF's first image is clipped to the screen",
     [] { return gif({looping(filled('b', 6, 6, 4, 4)), filled('g')}); },
     {"........", "........", "........", "........", "........", "........", "......bb", "......bb"}, true,
     nullptr},
    {"no image data gives the transparent screen", [] { return gif({}); }, clear, true, nullptr},
    {"the transparent colour shows what lies beneath",
     [] { return gif({filled('r'), image(0, 0, {"gg..gg..", "gg..gg..", "........", "........", "bbbbbbbb",
                                                 "bbbbbbbb", "bbbbbbbb", "bbbbbbbb"})}); },
     {"ggrrggrr", "ggrrggrr", "rrrrrrrr", "rrrrrrrr", "bbbbbbbb", "bbbbbbbb", "bbbbbbbb", "bbbbbbbb"}, false,
     nullptr},
    {"an image kept (disposal 1) stays under the next",
     [] { return gif({filled('r'), disposedBy(filled('g', 4, 4, 4, 4), 1), filled('b', 0, 0, 4, 4)}); },
     {"bbbbrrrr", "bbbbrrrr", "bbbbrrrr", "bbbbrrrr", "rrrrgggg", "rrrrgggg", "rrrrgggg", "rrrrgggg"}, false,
     nullptr},
    {"an image cleared (disposal 2) leaves the screen transparent",
     [] { return gif({disposedBy(filled('r'), 2), filled('g', 0, 0, 4, 4)}); },
     {"gggg....", "gggg....", "gggg....", "gggg....", "........", "........", "........", "........"}, true,
     nullptr},
    {"an image restored (disposal 3) leaves what was beneath it",
     [] { return gif({filled('r'), disposedBy(filled('g', 4, 4, 4, 4), 3), filled('b', 0, 0, 4, 4)}); },
     {"bbbbrrrr", "bbbbrrrr", "bbbbrrrr", "bbbbrrrr", "rrrrrrrr", "rrrrrrrr", "rrrrrrrr", "rrrrrrrr"}, true,
     nullptr},
    {"the first image restored leaves the transparent screen",
     [] { return gif({disposedBy(filled('r', 0, 0, 8, 4), 3), filled('g', 0, 4, 8, 4)}); },
     {"........", "........", "........", "........", "gggggggg", "gggggggg", "gggggggg", "gggggggg"}, true,
     nullptr},
    {"the disposal of the image that ends the frame is not applied",
     [] { return gif({filled('r'), withDelay(disposedBy(filled('g', 0, 0, 4, 4), 2), 10), filled('b')}); },
     {"ggggrrrr", "ggggrrrr", "ggggrrrr", "ggggrrrr", "rrrrrrrr", "rrrrrrrr", "rrrrrrrr", "rrrrrrrr"}, false,
     nullptr},
    {"bytes after the last image that are no record end the file",
     [] { return withTrailingBytes(gif(tiles())); }, quadrants, false, nullptr},
    {"a file that ends between tiles shows the tiles before",
     [] {
         // Two whole tiles remain and only the trailer is missing. What was drawn is still shown,
         // together with a warning.
         std::vector<GIFFrame> frames = tiles();
         frames.resize(2);
         return withoutTrailer(gif(frames));
     },
     {"rrrrgggg", "rrrrgggg", "rrrrgggg", "rrrrgggg", "........", "........", "........", "........"}, true,
     "broken GIF data"},
};

// GoogleTest finds this overload and prints the case's name in a failure message, where it would
// otherwise print the bytes of the struct.
void PrintTo(const CompositionCase& row, std::ostream* os) { *os << row.name; }

// Reads a decoded image back into letters, a line for each row, so that a failed comparison shows
// both pictures as text. A pixel that is neither fully clear nor exactly one of the five opaque
// colours becomes '?', which no expected picture contains.
std::string pictureOf(CGImage* image)
{
    std::string picture;
    for (std::size_t y = 0; y < CGImageGetHeight(image); ++y) {
        for (std::size_t x = 0; x < CGImageGetWidth(image); ++x) {
            const Colour pixel = pixelAt(image, x, y);
            char letter = '?';
            // With premultiplied alpha a clear pixel has no colour left, so one with alpha 0 but
            // some colour in it stays '?' and fails the test.
            if (pixel[3] == 0 && pixel[0] == 0 && pixel[1] == 0 && pixel[2] == 0)
                letter = '.';
            // Only pixels of alpha 255 are matched, and the bound of 5 leaves out the palette
            // entry of '.'.
            for (std::size_t i = 0; i < transparentLetter && pixel[3] == 255; ++i)
                if (pixel[0] == palette[i][0] && pixel[1] == palette[i][1] && pixel[2] == palette[i][2])
                    letter = letters[i];
            picture += letter;
        }
        picture += '\n';
    }
    return picture;
}

// Writes the expected rows in the same form, each ended by a newline, so a difference in width or
// height also makes the two strings differ.
std::string pictureOf(const Picture& rows)
{
    std::string picture;
    for (const std::string& row : rows)
        picture += row + '\n';
    return picture;
}

class GIFComposition : public testing::TestWithParam<CompositionCase> {};

// Checks each file three ways: the properties told by its header walk, the whole decoded image,
// and a thumbnail.
TEST_P(GIFComposition, TheFirstFrameIsComposedAsViewersShowIt)
{
    const CompositionCase& row = GetParam();
    const Bytes file = row.file();
    imageio::Properties properties;
    std::string failure, warning;
    ASSERT_TRUE(sourceOf(file)->properties(properties, failure)) << failure;
    EXPECT_EQ(properties.width, std::size_t{side});
    EXPECT_EQ(properties.height, std::size_t{side});
    EXPECT_EQ(properties.hasAlpha, row.propertiesAlpha);

    Ref<CGImage> frame = decodeWhole(file, &failure, &warning);
    ASSERT_TRUE(frame) << failure;
    EXPECT_EQ(pictureOf(frame), pictureOf(row.expected));
    // A thumbnail at the screen's own size has nothing to scale, so it must give the same picture
    // letter for letter.
    EXPECT_EQ(pictureOf(decodeThumbnail(file, side)), pictureOf(row.expected));
    // Taken from the expected picture and not from propertiesAlpha, because the decoded image must
    // say exactly whether it has transparent pixels, while the header walk may claim alpha for an
    // opaque one.
    const bool seeThrough = pictureOf(row.expected).find('.') != std::string::npos;
    EXPECT_EQ(CGImageGetAlphaInfo(frame), seeThrough ? kCGImageAlphaPremultipliedLast : kCGImageAlphaNoneSkipLast);
    // The header walk never calls opaque what has transparent pixels.
    EXPECT_TRUE(properties.hasAlpha || !seeThrough);
    if (row.warning)
        EXPECT_NE(warning.find(row.warning), std::string::npos) << warning;
    else
        EXPECT_EQ(warning, "");
}

// GoogleTest needs the names made here to be unique within the suite, so two cases must not have
// names that testNameOf turns into the same one.
INSTANTIATE_TEST_SUITE_P(Files, GIFComposition, testing::ValuesIn(compositionCases),
                         [](const testing::TestParamInfo<CompositionCase>& info) { return testNameOf(info.param.name); });

// A first frame of more images, or more of their pixels, than are composed
// shows as far as the bound, and says so.
TEST(GIFCompositionBounds, ComposingStopsAtItsBoundsAndSaysSo)
{
    // 65,537 images, one more than the bound. All but the first and last have no pixels, so the
    // count is reached long before the pixel bound matters. None has a delay, so they all belong
    // to the first frame, and a green result would mean that the last one was drawn after all.
    std::vector<GIFFrame> many((1 << 16) + 1, sized(0, 0));
    many.front() = filled('r');
    many.back() = filled('g');
    std::string failure, warning;
    Ref<CGImage> frame = decodeWhole(gif(many), &failure, &warning);
    ASSERT_TRUE(frame) << failure;
    EXPECT_EQ(pictureOf(frame), pictureOf(Picture(side, "rrrrrrrr")));
    EXPECT_NE(warning.find("more than 65536 images"), std::string::npos) << warning;

    // Four times the largest image decoded: here 4 x 64 pixels, four full
    // screens. The last image drawn is shown as it is, though it asks to be
    // cleared before the next.
    Ref<CGImageSource> source = sourceOf(gif({filled('r'), filled('g'), filled('b'), disposedBy(filled('w'), 2),
                                              filled('k')}));
    // The limit of 64 still admits the 8 x 8 screen itself and sets the bound at 256 pixels. Red,
    // green, blue and white use up 4 x 64 = 256, and black would make it 320, so composing stops
    // with white on the screen.
    source->setMaxPixels(side * side);
    frame = source->createImage(failure, &warning);
    ASSERT_TRUE(frame) << failure;
    EXPECT_EQ(pictureOf(frame), pictureOf(Picture(side, "wwwwwwww")));
    EXPECT_NE(warning.find("more pixels than are composed"), std::string::npos) << warning;
}

}
