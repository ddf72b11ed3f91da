// The photo picker as a user drives it from a touch script: tap "Photo",
// pick a photo or cancel, and see the cube.

#include "PNGImage.h"
#include "PhotoFiles.h"
#include "ProgramRun.h"

#include "Sandbox/SanitizedBuild.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace {

const std::string program = PELORIN_PROGRAM;
constexpr const char* tapPhotoButton = "0.5 down f 160 440\n0.55 up f 160 440\n";

// Gives each test a temporary folder of its own for the photo library, the script, the cache and
// the captures. A second run in the same test therefore finds what the first one left there.
class ScriptedPicker : public testing::Test {
protected:
    void SetUp() override
    {
        // The last argument is the photo's time, which decides the order in an album. In Trip,
        // blue (…200) is newer than green (…100), so blue stands for the album in the list and
        // comes first in its grid.
        writePhoto(folder.file("Pictures/red.png"), {255, 0, 0}, 1'600'000'000);
        writePhoto(folder.file("Pictures/Trip/green.png"), {0, 255, 0}, 1'600'000'100);
        writePhoto(folder.file("Pictures/Trip/blue.png"), {0, 0, 255}, 1'600'000'200);
        // Has a name the picker leaves out: it must cause no log message, and picking it must be
        // refused.
        writeFile(folder.file("Pictures/notes.txt"), "not a photo");
    }

    // Overwrites the script of an earlier run. XDG_CACHE_HOME and HOME point into the test's
    // folder, so the user's own thumbnails are neither read nor changed.
    ProgramRun run(const std::string& script)
    {
        writeFile(folder.file("script"), script);
        return ProgramRun::of(program, {"--headless", "--photos", folder.file("Pictures"), "--script", folder.file("script")},
                              {"XDG_CACHE_HOME=" + folder.file("cache"), "HOME=" + folder.path()});
    }

    // Reads the pixel at (160, 240), where the cube is. A capture that can't be read fails the
    // test but doesn't stop it, and a default RGBA is returned.
    RGBA middleOf(const std::string& capture)
    {
        std::optional<PNGImage> image = PNGImage::read(folder.file(capture));
        EXPECT_TRUE(image) << capture;
        return image ? image->at(160, 240) : RGBA{};
    }

    TemporaryFolder folder;
};

TEST_F(ScriptedPicker, APickedPhotoInAnAlbumGoesOnTheCube)
{
    // The second capture comes 0.05 s after the pick, while the picker is still sliding away; the
    // third waits until it has gone.
    const ProgramRun result = run(std::string(tapPhotoButton) +
                                  "1.0 capture " + folder.file("albums.png") + "\n"
                                  "1.2 pick Trip/green.png\n"
                                  "1.25 capture " + folder.file("leaving.png") + "\n"
                                  "2.0 capture " + folder.file("cube.png") + "\n");
    ASSERT_EQ(result.status, 0) << result.errors;
    EXPECT_EQ(result.logMessages, std::vector<std::string>{});   // notes.txt is no photo by its name
    // The list of albums: the library's own (red) and Trip's newest (blue).
    std::optional<PNGImage> albums = PNGImage::read(folder.file("albums.png"));
    ASSERT_TRUE(albums);
    // The samples lie in the pictures at the left of the first two rows, under the 44-point bar: y
    // = 44 + 28 = 72, and one row of 57 further down, y = 129.
    EXPECT_EQ(albums->at(28, 44 + 28), (RGBA{255, 0, 0, 255}));
    EXPECT_EQ(albums->at(28, 44 + 57 + 28), (RGBA{0, 0, 255, 255}));
    // Leaving, the picker shows the album it was picked in, newest first.
    std::optional<PNGImage> leaving = PNGImage::read(folder.file("leaving.png"));
    ASSERT_TRUE(leaving);
    // The last row of the screen, where the search stops, so that an all-black column can't lead
    // it past the image.
    const int top = 480 - 1;
    int barTop = 0;
    while (barTop < top && leaving->at(300, barTop) == (RGBA{0, 0, 0, 255}))
        ++barTop;
    ASSERT_GT(barTop, 0);   // slid part of the way down
    // Squares start at x = 4 and x = 83, and 37 points in is about their middle: the samples are
    // (41, barTop + 85) and (120, barTop + 85).
    EXPECT_EQ(leaving->at(4 + 37, barTop + 44 + 4 + 37), (RGBA{0, 0, 255, 255}));
    EXPECT_EQ(leaving->at(83 + 37, barTop + 44 + 4 + 37), (RGBA{0, 255, 0, 255}));
    // Gone, and the cube wears green.
    const RGBA cube = middleOf("cube.png");
    // Red and blue are bounded as well because a bare white cube would pass the check on green.
    EXPECT_LT(cube.r, 40);
    EXPECT_GT(cube.g, 200);
    EXPECT_LT(cube.b, 40);
}

TEST_F(ScriptedPicker, TheSameRunCapturesTheSameScreenWithTheCacheEmptyOrFilled)
{
    const std::string script = std::string(tapPhotoButton) + "1.0 pick red.png\n1.0 capture " +
                               folder.file("shot.png") + "\n";
    ASSERT_EQ(run(script).status, 0);
    // Both runs capture to the same path, so the first picture has to be read before the second
    // run replaces it.
    const std::string first = readFile(folder.file("shot.png"));
    // Shows that the first run did fill the cache. Without that, both runs could start from an
    // empty one and the comparison would prove nothing.
    ASSERT_TRUE(std::filesystem::exists(folder.file("cache/thumbnails/normal")));
    ASSERT_EQ(run(script).status, 0);
    EXPECT_EQ(readFile(folder.file("shot.png")), first);
}

// Whole headers, data cut short: listed, but neither a thumbnail nor the photo can be made.
void writeBrokenPhotos(TemporaryFolder& folder)
{
    for (const char* name : {"Broken/cut.png", "Broken/later.png"}) {
        const std::string path = folder.file("Pictures/") + name;
        // cut.png is the newer of the two, which makes it the picture of the Broken album in the
        // list. The name is compared as a std::string, since comparing two char pointers would
        // compare addresses.
        writePhoto(path, {255, 0, 0}, name == std::string("Broken/cut.png") ? 1'600'000'300 : 1'600'000'000);
        // A PNG ends in an IEND chunk of 12 bytes, so cutting 20 removes that chunk and the 8
        // bytes before it, while the header at the front stays whole.
        std::filesystem::resize_file(path, std::filesystem::file_size(path) - 20);
    }
}

TEST_F(ScriptedPicker, APhotoFoundBrokenSaysSoOnceIsCrossedOutAndStaysInPlace)
{
    writeBrokenPhotos(folder);
    // The albums: the library's own, Broken, Trip; a tap on Broken's row opens it.
    const ProgramRun result = run(std::string(tapPhotoButton) +
                                  "1.0 capture " + folder.file("albums.png") + "\n"
                                  "1.2 down f 160 129\n1.25 up f 160 129\n"
                                  "2.0 capture " + folder.file("grid.png") + "\n"
                                  "2.5 capture " + folder.file("grid-again.png") + "\n"
                                  "2.6 pick Trip/green.png\n"
                                  "3.5 capture " + folder.file("cube.png") + "\n");
    ASSERT_EQ(result.status, 0) << result.errors;
    for (const char* name : {"cut.png", "later.png"}) {
        const std::string path = folder.file("Pictures/Broken/") + name;
        // rfind from position 0 matches only at the start of a message, so this counts the
        // messages that begin with this photo's path.
        EXPECT_EQ(std::count_if(result.logMessages.begin(), result.logMessages.end(),
                                [&](const std::string& m) { return m.rfind(path + ": no thumbnail: ", 0) == 0; }),
                  1)
            << result.errors;
    }
    // With one message for each photo, a total of two means that nothing else was logged.
    EXPECT_EQ(result.logMessages.size(), 2u) << result.errors;
    std::optional<PNGImage> grid = PNGImage::read(folder.file("grid.png"));
    ASSERT_TRUE(grid);
    for (const int left : {4, 83}) {
        // The corner sample, 4 points inside the square, misses the cross and shows the plain
        // grey; the middle sample lies on the cross. With 204 in the corner, the middle's red must
        // be below 164.
        const RGBA corner = grid->at(left + 4, 44 + 4 + 4);
        const RGBA middle = grid->at(left + 37, 44 + 4 + 37);
        EXPECT_EQ(corner, (RGBA{204, 204, 209, 255})) << "square at " << left;
        EXPECT_LT(middle.r, corner.r - 40) << "square at " << left << " is not crossed out";
    }
    // Half a second later the screen is still the same to the byte, so no square has moved or
    // changed.
    EXPECT_EQ(readFile(folder.file("grid.png")), readFile(folder.file("grid-again.png")));
    // The picker still picks.
    EXPECT_GT(middleOf("cube.png").g, 200);
}

// A photo whose decoder fails (made to, through the test-only switch) in each
// way but hanging: one line naming it and why, its thumbnail crossed out,
// and the program goes on, its other photos decoded and picked.
TEST_F(ScriptedPicker, APhotoWhoseDecoderFailsSaysWhyOnceIsCrossedOutAndTheRunGoesOn)
{
    // Under AddressSanitizer a decoder's faults are its runtime's before they
    // are the kernel's, and no decoder's memory is bounded (the shadow counts
    // as terabytes): the decoder's own tests cover that build.
    if (sandbox::sanitizedBuild)
        GTEST_SKIP() << "a build with AddressSanitizer";
    // The newer time puts fails.png in the first square and decodes.png in the second.
    writePhoto(folder.file("Pictures/Broken/fails.png"), {255, 0, 0}, 1'600'000'300);
    writePhoto(folder.file("Pictures/Broken/decodes.png"), {255, 0, 0}, 1'600'000'000);
    // Each reason is compared as the start of the message, so the one for memory can end at its
    // parenthesis and leave the rest open.
    const struct {
        const char* fault;
        const char* reason;
    } cases[] = {
        {"crash", "the decoder was killed by signal SIGSEGV (it crashed)"},
        {"forbidden-call", "the decoder was killed by signal SIGSYS (a forbidden system call)"},
        {"memory", "the decoder ran out of its memory ("},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.fault);
        writeFile(folder.file("script"), std::string(tapPhotoButton) +
                                             "1.2 down f 160 129\n1.25 up f 160 129\n"
                                             "2.0 capture " + folder.file("grid.png") + "\n"
                                             "2.6 pick Trip/green.png\n"
                                             "3.5 capture " + folder.file("cube.png") + "\n");
        // The cases share one folder, so the cache is emptied to keep a thumbnail made in one case
        // from serving the next.
        std::filesystem::remove_all(folder.file("cache"));
        // Starts the program directly because run() has no way to pass the extra variable, whose
        // value reads, for example, "crash:fails.png".
        const ProgramRun result = ProgramRun::of(
            program, {"--headless", "--photos", folder.file("Pictures"), "--script", folder.file("script")},
            {"XDG_CACHE_HOME=" + folder.file("cache"), "HOME=" + folder.path(),
             std::string("PELORIN_TEST_DECODER_FAULT=") + row.fault + ":fails.png"});
        ASSERT_EQ(result.status, 0) << result.errors;
        // Has to stop the test on failure, as the next check reads the first message.
        ASSERT_EQ(result.logMessages.size(), 1u) << result.errors;
        EXPECT_EQ(result.logMessages[0].rfind(folder.file("Pictures/Broken/fails.png") + ": no thumbnail: " + row.reason, 0), 0u)
            << result.logMessages[0];
        std::optional<PNGImage> grid = PNGImage::read(folder.file("grid.png"));
        ASSERT_TRUE(grid);
        // Newest first: the failed photo crossed out, the other red.
        const RGBA corner = grid->at(4 + 4, 44 + 4 + 4);
        EXPECT_LT(grid->at(4 + 37, 44 + 4 + 37).r, corner.r - 40) << "not crossed out";
        EXPECT_EQ(grid->at(83 + 37, 44 + 4 + 37), (RGBA{255, 0, 0, 255}));
        EXPECT_GT(middleOf("cube.png").g, 200);
    }
}

// A script that picks a photo found broken, before its tap (its thumbnail on
// screen failed) or by it, ends there.
TEST_F(ScriptedPicker, APickOfAPhotoFoundBrokenEndsTheRunSayingWhichLineAndWhy)
{
    writeBrokenPhotos(folder);
    for (const std::string& script : {std::string(tapPhotoButton) + "1.0 capture " + folder.file("albums.png") +
                                          "\n1.2 pick Broken/cut.png\n2.0 pick red.png\n",
                                      std::string(tapPhotoButton) + "1.0 pick Broken/later.png\n2.0 pick red.png\n"}) {
        const ProgramRun result = run(script);
        EXPECT_EQ(result.status, 1) << result.errors;
        const std::string name = script.find("cut.png") != std::string::npos ? "cut.png" : "later.png";
        const std::string line = script.find("cut.png") != std::string::npos ? "4" : "3";
        // Ends at the colon after the path; the reason that follows is not compared.
        const std::string expected =
            "pelorin: " + folder.file("script") + ":" + line + ": " + folder.file("Pictures/Broken/") + name + ": ";
        EXPECT_NE(result.errors.find(expected), std::string::npos) << result.errors;
    }
}

TEST_F(ScriptedPicker, ACancelSlidesThePickerAwayAndTheCubeStaysBare)
{
    const ProgramRun result = run(std::string(tapPhotoButton) + "1.0 cancel\n2.0 capture " +
                                  folder.file("cube.png") + "\n");
    ASSERT_EQ(result.status, 0) << result.errors;
    // No photo in the library is white, so exact white means that none was put on the cube.
    EXPECT_EQ(middleOf("cube.png"), (RGBA{255, 255, 255, 255}));
}

struct PickerRefusal {
    const char* name;
    std::string script;
    int status;
    std::string line;   // after "pelorin: SCRIPT:"
};

void PrintTo(const PickerRefusal& c, std::ostream* os)
{
    *os << c.name;
}

// ScriptedPicker is already a testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class ScriptedPickerRefusal : public ScriptedPicker, public testing::WithParamInterface<PickerRefusal> {};

TEST_P(ScriptedPickerRefusal, EndsTheRunSayingWhichLineAndWhy)
{
    const ProgramRun result = run(GetParam().script);
    EXPECT_EQ(result.status, GetParam().status) << result.errors;
    std::string line = GetParam().line;
    // The table is built before any test has its folder, so LIBRARY (7 letters) holds the place of
    // the library's path until here. Lines without it are compared as they stand.
    const std::size_t folderMark = line.find("LIBRARY");
    if (folderMark != std::string::npos)
        line.replace(folderMark, 7, folder.file("Pictures"));
    // The newline at the end makes the match cover the message to its end, not just its beginning.
    EXPECT_NE(result.errors.find("pelorin: " + folder.file("script") + ":" + line + "\n"), std::string::npos)
        << result.errors;
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, ScriptedPickerRefusal,
    testing::Values(
        PickerRefusal{"PickWithoutAPicker", "0.5 pick red.png\n", 1, "1: no photo picker is on screen"},
        PickerRefusal{"CancelWithoutAPicker", "0.1 down f 10 10\n0.2 up f 10 10\n0.5 cancel\n", 1,
                      "3: no photo picker is on screen"},
        PickerRefusal{"PickAfterThePickerLeft", std::string(tapPhotoButton) + "1.0 cancel\n1.1 pick red.png\n", 1,
                      "4: no photo picker is on screen"},
        PickerRefusal{"PickOfAFileThePickerLeavesOut", std::string(tapPhotoButton) + "1.0 pick notes.txt\n", 1,
                      "3: LIBRARY/notes.txt is not a photo the picker shows"},
        PickerRefusal{"PickOfNoFileAtAll", std::string(tapPhotoButton) + "1.0 pick missing.png\n", 2,
                      "3: no photo 'LIBRARY/missing.png': No such file or directory"}),
    [](const testing::TestParamInfo<PickerRefusal>& info) { return info.param.name; });

}
