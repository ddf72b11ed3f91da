// Gestures as touch scripts played against the headless program: the log
// lines they leave and, where the cube moves, the frames.

#include "PNGImage.h"
#include "ProgramRun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// Plays touch scripts against the headless program and compares the complete list of log messages,
// in order, with the expected one. Where a gesture should move or scale the cube, a second run
// without touches captures at the same virtual time, so a difference between the two pictures
// comes from the gesture and not from the cube's own turning. Two tables hold the cases that need
// only the log. Expected numbers follow from the scripts: a spin is horizontal points divided by
// milliseconds, a pinch is the distance at its begin minus the present one.
const std::string program = PELORIN_PROGRAM;

using Lines = std::vector<std::string>;

// Plays the script and yields the log messages of the run.
Lines played(const std::string& script, const TemporaryFolder& folder, const std::string& binary = program)
{
    // The name is fixed, so a second call in the same folder replaces the first script. Captures
    // survive that as long as their names differ.
    const std::string path = folder.file("script.txt");
    writeFile(path, script);
    const ProgramRun run = ProgramRun::of(binary, {"--headless", "--script", path});
    // A fatal assertion cannot be used in a function that returns a value, so after a failed run
    // the caller still gets the messages and goes on.
    EXPECT_EQ(run.status, 0) << run.errors;
    return run.logMessages;
}

// Counts opaque white pixels, which the tests use to compare the cube's size between two captures.
// An unreadable file fails the test and counts as 0.
int whitePixels(const std::string& path)
{
    std::optional<PNGImage> image = PNGImage::read(path);
    EXPECT_TRUE(image) << path;
    int white = 0;
    if (image)
        for (const RGBA& p : image->pixels())
            white += p == RGBA{255, 255, 255, 255};
    return white;
}

struct Flick {
    const char* name;
    // Displacement in points from the touch's start at (100, 200). Negative values go left and up.
    float dx;
    float dy;
    bool spins;
};

// A case of the table prints as its name.
void PrintTo(const Flick& c, std::ostream* os)
{
    *os << c.name;
}

class FlickDeadZone : public testing::TestWithParam<Flick> {};

// The cases place the edge between 10.99 points, which does not spin, and 11, which does. One axis
// past the edge is enough: 11.5 to the left with only 3 down spins.
TEST_P(FlickDeadZone, SpinsOnlyOutsideTenPointsOnBothAxes)
{
    const Flick& flick = GetParam();
    TemporaryFolder folder;
    const Lines lines = played("1.0 down f 100 200\n1.25 up f " + std::to_string(100 + flick.dx) + " " +
                                   std::to_string(200 + flick.dy) + "\n",
                               folder);
    // The touch lasts from 1.0 to 1.25, and this line is logged whether or not a spin follows.
    Lines expected{"0.250000 = [precisionTimer elapsedSeconds]"};
    if (flick.spins) {
        char spin[64];
        // The 250 is the touch's duration in milliseconds: 11 points to the right give 0.044000.
        // Only the horizontal part is logged, so a flick straight up expects 0.000000. The space
        // at the end belongs to the message.
        std::snprintf(spin, sizeof spin, "%f new spin vector = ", static_cast<double>(flick.dx / 250.0f));
        expected.push_back(spin);
    }
    expected.push_back("touches ended");
    EXPECT_EQ(lines, expected);
}

INSTANTIATE_TEST_SUITE_P(Displacements, FlickDeadZone,
                         testing::Values(Flick{"JustInsideRight", 10.9f, 0.0f, false},
                                         Flick{"JustInsideLowerLeft", -10.9f, -10.9f, false},
                                         Flick{"JustInsideDown", 0.0f, 10.99f, false},
                                         Flick{"ElevenRight", 11.0f, 0.0f, true},
                                         Flick{"ElevenUp", 0.0f, -11.0f, true},
                                         Flick{"PastLeftAndDown", -11.5f, 3.0f, true}),
                         [](const testing::TestParamInfo<Flick>& info) { return info.param.name; });

TEST(TouchGestures, AFlickSetsTheSpinFromItsDisplacementOverItsDuration)
{
    TemporaryFolder folder;
    const Lines lines = played("1.0 down f 100 200\n"
                               "1.1 move f 150 185\n"
                               "1.25 up f 200 170\n"
                               "1.5 capture " + folder.file("flicked.png") + "\n",
                               folder);
    // From x 100 to 200 in 250 ms is 100 / 250 = 0.4. The move in between leaves no line and does
    // not change the result, which depends on begin and end alone.
    EXPECT_EQ(lines, (Lines{"0.250000 = [precisionTimer elapsedSeconds]", "0.400000 new spin vector = ",
                            "touches ended"}));

    // The same moment without a touch. The cube turns by itself, so a still taken at another time
    // would differ anyway and prove nothing.
    played("1.5 capture " + folder.file("still.png") + "\n", folder);
    EXPECT_NE(readFile(folder.file("flicked.png")), readFile(folder.file("still.png")));
}

TEST(TouchGestures, AFlickWithinOneClockTickStillSpinsFinitely)
{
    TemporaryFolder folder;
    // Down and up share the time 1.0, so the measured duration is zero and a plain division by it
    // would not give a finite spin.
    const Lines lines = played("1.0 down f 100 200\n1.0 up f 200 170\n1.5 capture " + folder.file("a.png") + "\n",
                               folder);
    // Fatal, because the lines below are read by index.
    ASSERT_EQ(lines.size(), 3u);
    // Six decimals cannot show a nanosecond, so this reads as zero with or without the one tick.
    EXPECT_EQ(lines[0], "0.000000 = [precisionTimer elapsedSeconds]");
    // 100 points in one nanosecond, as if one clock tick had passed.
    EXPECT_NEAR(std::stod(lines[1]), 1e8, 1e2) << lines[1];
    EXPECT_NE(lines[1].find(" new spin vector = "), std::string::npos);
    EXPECT_GT(whitePixels(folder.file("a.png")), 1000);              // the cube is still there
}

TEST(TouchGestures, APinchScalesFromTheDistanceAtItsBegin)
{
    TemporaryFolder folder;
    const Lines lines = played("1.0 down a 60 240 b 260 240\n"      // 200 points apart
                               "1.1 move a 85 240 b 235 240\n"      // 150
                               "1.2 capture " + folder.file("closer.png") + "\n"
                               "1.3 move a 30 240 b 290 240\n"      // 260
                               "1.4 capture " + folder.file("apart.png") + "\n"
                               "1.5 move a 60 240 b 260 240\n"      // 200 again
                               "1.6 capture " + folder.file("back.png") + "\n"
                               "1.7 up a 60 240 b 260 240\n",
                               folder);
    // Each move is measured from the begin, not from the move before: 200 - 150 = 50, then 200 -
    // 260 = -60, where the previous distance would have given -110. Lifting both fingers together
    // logs no elapsed time and no spin.
    EXPECT_EQ(lines, (Lines{"50.000000 = dist initial > final", "-60.000000 = dist initial > final",
                            "0.000000 = dist initial > final", "touches ended"}));

    // One still for each capture time, since the cube's own turning also changes how many white
    // pixels it shows.
    played("1.2 capture " + folder.file("closer-still.png") + "\n"
           "1.4 capture " + folder.file("apart-still.png") + "\n"
           "1.6 capture " + folder.file("back-still.png") + "\n",
           folder);
    // Closer fingers grow the cube, spread ones shrink it; back at the start
    // the zoom is exactly what it was.
    EXPECT_GT(whitePixels(folder.file("closer.png")), whitePixels(folder.file("closer-still.png")));
    EXPECT_LT(whitePixels(folder.file("apart.png")), whitePixels(folder.file("apart-still.png")));
    // Equal bytes, not just equal counts: a zoom that added up its steps could come back slightly
    // off and would fail here.
    EXPECT_EQ(readFile(folder.file("back.png")), readFile(folder.file("back-still.png")));
}

TEST(TouchGestures, TheWheelPinchesAndTheFingersLiftWhenItRests)
{
    TemporaryFolder folder;
    // The script never lifts a finger. The capture at 2.0 keeps the run going after the last
    // notch, so that the lift has time to come by itself.
    const Lines lines = played("1.0 wheel 100 100 1\n"    // each notch 20 points closer
                               "1.1 wheel 100 100 2\n"
                               "1.2 capture " + folder.file("closer.png") + "\n"
                               "2.0 capture " + folder.file("rested.png") + "\n",
                               folder);
    // Both turns belong to one pinch: one notch is 20 points, and two more make 3 x 20 = 60 from
    // the same begin. A new pinch for the second turn would log 40.
    EXPECT_EQ(lines, (Lines{"20.000000 = dist initial > final", "60.000000 = dist initial > final", "touches ended"}));
    played("1.2 capture " + folder.file("still.png") + "\n", folder);
    EXPECT_GT(whitePixels(folder.file("closer.png")), whitePixels(folder.file("still.png")));
}

// A script and the log lines it must leave, whole and in order.
struct Gesture {
    const char* name;
    std::string script;
    // The messages alone, without the date, time, name and process id that precede them on
    // standard error.
    Lines lines;
};

void PrintTo(const Gesture& c, std::ostream* os)
{
    *os << c.name;
}

class GestureLog : public testing::TestWithParam<Gesture> {};

TEST_P(GestureLog, LeavesItsLines)
{
    TemporaryFolder folder;
    // The lists must be equal, so an extra line fails as much as a missing one, and an empty list
    // demands silence.
    EXPECT_EQ(played(GetParam().script, folder), GetParam().lines);
}

// The spins can be checked by hand. The pinch lifted one by one ends at x 260 after 2000 ms,
// giving 0.13. The one that follows a one-finger begin moves 50 points in 500 ms, giving 0.1. The
// double tap ends 100 points and 450 ms from the first touch, giving 0.222222; measured from the
// second touch's place, 99 points would give 0.22. The touch on the button leaves nothing in the
// log even though it is lifted outside the button.
INSTANTIATE_TEST_SUITE_P(
    Gestures, GestureLog,
    testing::Values(
        Gesture{"ThreeTouchesOnlyClearAndLog",
                "1.0 down a 60 100 b 160 200 c 260 300\n"
                "1.1 move a 70 110 b 170 210 c 250 290\n"
                "1.2 up a 70 110 b 170 210 c 250 290\n",
                {"touches ended"}},
        // Every end leaves the pinch's distance at -1, and a two-finger move
        // with no two-finger begin since computes from it: -1 - 200.
        Gesture{"AMoveAfterALiftComputesFromTheDistanceTheEndLeft",
                "1.0 down a 60 240 b 260 240 c 160 100\n"
                "1.1 up c 160 100\n"
                "1.2 move a 60 240 b 260 240\n"
                "1.3 up a 60 240 b 260 240\n",
                {"touches ended", "-201.000000 = dist initial > final", "touches ended"}},
        // No one-finger begin came first: the last finger is judged against
        // the point (0, 0) and the stopwatch's creation at launch.
        Gesture{"APinchLiftedOneByOneEndsAsAFlickFromTheStart",
                "1.0 down a 60 240 b 260 240\n"
                "1.5 up a 60 240\n"
                "2.0 up b 260 240\n",
                {"touches ended", "2.000000 = [precisionTimer elapsedSeconds]", "0.130000 new spin vector = ",
                 "touches ended"}},
        Gesture{"APinchAfterAOneFingerBeginEndsAsAFlickFromThatBegin",
                "1.0 down a 100 200\n"
                "1.1 down b 260 240\n"
                "1.2 up b 260 240\n"
                "1.5 up a 150 200\n",
                {"touches ended", "0.500000 = [precisionTimer elapsedSeconds]", "0.100000 new spin vector = ",
                 "touches ended"}},
        // Quick and near: the second tap, timed from the first.
        Gesture{"ADoubleTapsSecondTouchIsTimedFromTheFirst",
                "1.0 down f 100 200\n"
                "1.05 up f 100 200\n"
                "1.2 down f 101 201\n"
                "1.45 up f 200 170\n",
                {"0.050000 = [precisionTimer elapsedSeconds]", "touches ended",
                 "0.450000 = [precisionTimer elapsedSeconds]", "0.222222 new spin vector = ", "touches ended"}},
        Gesture{"ATouchOnTheButtonIsTheButtons", "1.0 down f 150 440\n1.2 up f 250 300\n", {}}),
    [](const testing::TestParamInfo<Gesture>& info) { return info.param.name; });

// The cube view 40 points below the top of the controller's view: the begin
// is measured in the controller's view, the end in the cube view.
TEST(TouchGestures, ATouchInAnOffsetViewMeasuresTheOffsetToo)
{
    TemporaryFolder folder;
    const std::string copy = folder.file("pelorin");
    // The program reads the description beside its own binary, so the changed layout needs a copy
    // in a folder of its own.
    std::filesystem::copy_file(program, copy);
    // The cube view is a subview of the controller's view here, moved down by 40 points, and both
    // accept several touches. The delegate connection is needed for the program to start at all.
    writeFile(folder.file("MainWindow.json"), R"({
      "objects": [
        { "id": "delegate", "class": "PelorinAppDelegate", "initializer": "init" },
        { "id": "window", "class": "UIWindow", "initializer": "initWithCoder", "frame": [0, 0, 320, 480] },
        { "id": "controller", "class": "PelorinViewController", "initializer": "initWithNibName:bundle:" },
        { "id": "screen", "class": "UIView", "initializer": "initWithCoder", "frame": [0, 0, 320, 480],
          "multipleTouchEnabled": true, "subviews": ["cube view"] },
        { "id": "cube view", "class": "EGLView", "initializer": "initWithCoder", "frame": [0, 40, 320, 440],
          "multipleTouchEnabled": true }
      ],
      "connections": [
        { "source": "application", "outlet": "delegate", "destination": "delegate" },
        { "source": "delegate", "outlet": "window", "destination": "window" },
        { "source": "delegate", "outlet": "viewController", "destination": "controller" },
        { "source": "controller", "outlet": "view", "destination": "screen" },
        { "source": "controller", "outlet": "eglView", "destination": "cube view" }
      ] })");
    // Five points across: a tap, but for the 40 points between the two views.
    const Lines lines = played("1.0 down f 100 200\n1.25 up f 105 200\n", folder, copy);
    // The touch stays at y 200 on the screen, which is 160 in the cube view, so the vertical
    // difference is 40 points and passes the dead zone. The offset is only vertical, so the logged
    // spin is still 5 / 250 = 0.02. With both ends measured in one view, the middle line would be
    // absent.
    EXPECT_EQ(lines, (Lines{"0.250000 = [precisionTimer elapsedSeconds]", "0.020000 new spin vector = ",
                            "touches ended"}));
}

}
