/*
 * Checks the parser that turns a text script into timed events, and the player that feeds those
 * events to a running application. One test reads a script made of accepted forms; a table then
 * lists refused scripts, each with the line number and the exact message it must give. Further
 * tests go through files on disk, for reading a script by path and for photos that a script names.
 * The last test sends a parsed script through the player and compares the resulting timeline by
 * time and kind of input.
 */
#include "HeadlessHost.h"
#include "UIKit/TouchScript.h"
#include "UIKit/TouchScriptPlayer.h"
#include "UIKit/UIApplication.h"
#include "UIKit/UIApplicationRun.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

using backend::Nanoseconds;
using backend::TouchPhase;

// Whole nanoseconds keep time comparisons exact: 0.35 seconds in a script must come out as 350 *
// ms.
constexpr Nanoseconds ms = 1'000'000;

TEST(TouchScript, ReadsEachLineAsOneEvent)
{
    // Ten lines give eight events, since the comment line and the blank one yield none. The text
    // also mixes in a tab as separator, a trailing comment, a carriage return before the line
    // feed, an exponent and a last line without a line feed.
    ScriptError error;
    const std::optional<TouchScript> script = TouchScript::parse("# a flick, then a pinch\n"
                                                                 "0.1 down a 100 200\n"
                                                                 "\n"
                                                                 "0.1\tmove a 120.5 -3   # off the top\r\n"
                                                                 "0.35 up a 200 170\n"
                                                                 "1 down b 10 20 a 30 40\n"
                                                                 "1.5 up a 0 0 b 1e2 2\n"
                                                                 "2 capture shots/end.png\n"
                                                                 "2 wheel 160 240 -1.5\n"
                                                                 "2 quit",
                                                                 error);
    // An assertion, not an expectation: the next line dereferences the optional, which is empty
    // when parsing fails.
    ASSERT_TRUE(script) << error.line << ": " << error.message;
    const std::vector<ScriptEvent>& events = script->events;
    // The checks below index up to events[7], so a wrong count has to end the test here.
    ASSERT_EQ(events.size(), 8u);

    EXPECT_EQ(events[0].kind, ScriptEvent::Kind::touch);
    EXPECT_EQ(events[0].time, 100 * ms);
    EXPECT_EQ(events[0].touches.phase, TouchPhase::began);
    ASSERT_EQ(events[0].touches.touches.size(), 1u);
    // The number a finger name receives is left open. The test keeps the one given to 'a' and only
    // compares later events with it.
    const std::int64_t a = events[0].touches.touches[0].finger;
    EXPECT_EQ(events[0].touches.touches[0].x, 100.0f);
    EXPECT_EQ(events[0].touches.touches[0].y, 200.0f);

    // Two events may share a time. Only going backwards is refused, as the TimeGoesBack case
    // shows.
    EXPECT_EQ(events[1].time, 100 * ms);
    EXPECT_EQ(events[1].touches.phase, TouchPhase::moved);
    EXPECT_EQ(events[1].touches.touches[0].finger, a);
    // 120.5 and -3 have exact float forms, so plain equality is enough. The negative y shows that
    // a position may lie outside the screen.
    EXPECT_EQ(events[1].touches.touches[0].x, 120.5f);
    EXPECT_EQ(events[1].touches.touches[0].y, -3.0f);

    // 0.35 has no exact binary form, so this holds only if the conversion lands on the whole
    // nanosecond 350,000,000.
    EXPECT_EQ(events[2].time, 350 * ms);
    EXPECT_EQ(events[2].touches.phase, TouchPhase::ended);

    // Two fingers in one event, in the order written; a name keeps its finger.
    ASSERT_EQ(events[3].touches.touches.size(), 2u);
    // The line names b before a, so the new finger sits at index 0 and the known one at index 1.
    // The up event below names them the other way round.
    const std::int64_t b = events[3].touches.touches[0].finger;
    EXPECT_NE(b, a);
    EXPECT_EQ(events[3].touches.touches[1].finger, a);
    EXPECT_EQ(events[4].touches.phase, TouchPhase::ended);
    EXPECT_EQ(events[4].touches.touches[0].finger, a);
    EXPECT_EQ(events[4].touches.touches[1].finger, b);
    // Written as 1e2 in the script.
    EXPECT_EQ(events[4].touches.touches[1].x, 100.0f);

    EXPECT_EQ(events[5].kind, ScriptEvent::Kind::capture);
    EXPECT_EQ(events[5].path, "shots/end.png");
    EXPECT_EQ(events[6].kind, ScriptEvent::Kind::wheel);
    EXPECT_EQ(events[6].wheel.x, 160.0f);
    EXPECT_EQ(events[6].wheel.y, 240.0f);
    EXPECT_EQ(events[6].wheel.notches, -1.5f);
    EXPECT_EQ(events[7].kind, ScriptEvent::Kind::quit);
    // Capture, wheel and quit share the time of 2 seconds and stay in the order they were written.
    EXPECT_EQ(events[7].time, 2000 * ms);
}

// A script that must be refused. The name becomes part of the test's name, so GoogleTest needs it
// unique and made of letters, digits and underscores.
struct BrokenScript {
    const char* name;
    std::string text;
    std::size_t line;
    std::string message;
};

// A case of the table prints as its name.
void PrintTo(const BrokenScript& c, std::ostream* os)
{
    *os << c.name;
}

class TouchScriptRefusal : public testing::TestWithParam<BrokenScript> {};

TEST_P(TouchScriptRefusal, SaysWhichLineAndWhatIsWrong)
{
    // The three checks are expectations, so one wrong case reports its line and its message
    // together.
    ScriptError error;
    EXPECT_FALSE(TouchScript::parse(GetParam().text, error));
    EXPECT_EQ(error.line, GetParam().line);
    EXPECT_EQ(error.message, GetParam().message);
}

// Some cases rest on limits: 1e39 fits a double but exceeds the largest float, about 3.4e38, and
// 1e10 seconds exceed what a signed 64-bit count of nanoseconds holds, about 9.22e9 seconds.
// Others need state from earlier lines, such as which fingers are down, where they went down, or
// whether a recording runs. In ControlCharactersInAWord the script holds one escape byte, while
// the message spells it as the four characters \x1b. The pick cases ask the real file system, so
// /nonexistent must not exist.
INSTANTIATE_TEST_SUITE_P(
    Scripts, TouchScriptRefusal,
    testing::Values(
        BrokenScript{"UnknownVerb", "# start\n0 jump a 1 2", 2,
                     "unknown event 'jump': expected down, move, up, wheel, capture, record, pick, cancel or quit"},
        BrokenScript{"NoTime", "down a 1 2", 1, "'down' is not a time: a line begins with the seconds since launch"},
        BrokenScript{"TimeOnly", "0.5  # and then?", 1,
                     "an event follows the time: down, move, up, wheel, capture, record, pick, cancel or quit"},
        BrokenScript{"TimeNotFinite", "inf quit", 1,
                     "'inf' is not a time: a line begins with the seconds since launch"},
        BrokenScript{"NegativeTime", "-1 quit", 1, "time -1 is negative"},
        BrokenScript{"TimeGoesBack", "1 down a 1 2\n\n0.5 up a 1 2", 3,
                     "time 0.5 comes before 1, the time of the event before"},
        BrokenScript{"DownWithoutFingers", "0 down", 1, "down needs at least one finger: <id> <x> <y>"},
        BrokenScript{"FingerWithoutPosition", "0 down a 1 2 b", 1, "finger 'b' needs x and y"},
        BrokenScript{"FingerWithoutY", "0 down a 1", 1, "finger 'a' needs y after x"},
        BrokenScript{"XNotANumber", "0 down a left 2", 1, "x of finger 'a' is not a finite number: 'left'"},
        BrokenScript{"YNotFinite", "0 down a 1 nan", 1, "y of finger 'a' is not a finite number: 'nan'"},
        BrokenScript{"XPastTheLargestFloat", "0 down a 1e39 2", 1,
                     "x of finger 'a' is not a finite number: '1e39'"},
        BrokenScript{"TimePastTheClock", "1e10 quit", 1, "time 1e10 is past the end of the clock, 9200000000 seconds"},
        BrokenScript{"ControlCharactersInAWord", "0 \x1b[2Jjump", 1,
                     "unknown event '\\x1b[2Jjump': expected down, move, up, wheel, capture, record, pick, cancel or quit"},
        BrokenScript{"NumberWithTrailingText", "0 down a 1 2px", 1,
                     "y of finger 'a' is not a finite number: '2px'"},
        BrokenScript{"DownTwice", "0 down a 1 2\n1 down a 3 4", 2, "finger 'a' is already down (line 1)"},
        BrokenScript{"MoveOfAFingerNotDown", "0 down a 1 2\n1 move b 3 4", 2, "finger 'b' is not down"},
        BrokenScript{"UpAfterUp", "0 down a 1 2\n1 up a 1 2\n2 up a 1 2", 3, "finger 'a' is not down"},
        BrokenScript{"SameFingerTwiceInALine", "0 down a 1 2\n1 move a 3 4 a 5 6", 2,
                     "finger 'a' is named twice in one event"},
        BrokenScript{"CaptureWithoutAFile", "0 capture # no file", 1, "capture needs a file name"},
        BrokenScript{"CaptureOfTwoFiles", "0 capture a.png b.png", 1,
                     "capture takes one file name, not also 'b.png'"},
        BrokenScript{"WheelWithoutNotches", "0 wheel 1 2", 1, "wheel takes <x> <y> <notches>"},
        BrokenScript{"WheelNotches", "0 wheel 1 2 up", 1, "notches of the wheel is not a finite number: 'up'"},

        BrokenScript{"QuitWithMore", "0 quit now", 1, "quit takes nothing after it, not 'now'"},
        BrokenScript{"RecordAlone", "0 record", 1, "record is followed by start <file> or stop"},
        BrokenScript{"RecordPause", "0 record pause", 1, "record is followed by start <file> or stop"},
        BrokenScript{"RecordStartWithoutAFile", "0 record start", 1, "record start needs a file name"},
        BrokenScript{"RecordStartOfTwoFiles", "0 record start a.png b.png", 1,
                     "record start takes one file name, not also 'b.png'"},
        BrokenScript{"RecordStopWithoutAStart", "0 record start a.png\n1 record stop\n2 record stop", 3,
                     "record stop without a recording running"},
        BrokenScript{"RecordStopWithMore", "0 record start a.png\n1 record stop now", 2,
                     "record stop takes nothing after it, not 'now'"},
        BrokenScript{"RecordStartWhileRecording", "0 record start a.png\n\n1 record start b.webp", 3,
                     "a recording is already running (line 1)"},
        BrokenScript{"PickWithoutAPhoto", "0 pick", 1,
                     "pick takes one photo, a path inside the photo folder or absolute"},
        BrokenScript{"PickOfAMissingPhoto", "0 pick /nonexistent/photo.png", 1,
                     "no photo '/nonexistent/photo.png': No such file or directory"},
        BrokenScript{"PickOfAFolder", "0 pick /", 1, "'/' is not a file"},
        BrokenScript{"CancelWithMore", "0 cancel now", 1, "cancel takes nothing after it, not 'now'"}),
    [](const testing::TestParamInfo<BrokenScript>& info) { return info.param.name; });

class ScriptFile : public testing::Test {
protected:
    // Runs for tests that wrote nothing too; removing a path that does not exist is no error for
    // std::filesystem::remove.
    void TearDown() override { std::filesystem::remove(path); }
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before a test reads it.
    void write(const std::string& text) { std::ofstream(path) << text; }

    // The process id keeps test processes that run side by side from sharing a file. Within one
    // process the tests share the path, so each has to leave it removed.
    const std::string path = testing::TempDir() + "touch-script-" + std::to_string(getpid()) + ".txt";
};

TEST_F(ScriptFile, AFailureNamesTheFileAndTheLine)
{
    write("0 down a 1 2\n1 up a\n");
    std::string failure;
    EXPECT_FALSE(TouchScript::read(path, failure));
    EXPECT_EQ(failure, path + ":2: finger 'a' needs x and y");
}

// Photo names hold spaces, as a desktop's screenshots do: the photo is the
// rest of the line, its spaces kept.
TEST_F(ScriptFile, APickTakesTheRestOfTheLineAsThePhoto)
{
    // Given to parse as the photo folder, against which the relative name in the script is
    // resolved.
    const std::string folder = testing::TempDir();
    // Two spaces follow "from", so a parser that joined the words again with single spaces would
    // miss the file.
    const std::string photo = folder + "/Screenshot from  2026-12-21.png";
    // The photo has to exist before parsing, because a pick of a missing file is refused. Its
    // content need not be an image.
    std::ofstream(photo) << "not looked at here";
    ScriptError error;
    const std::optional<TouchScript> script =
        TouchScript::parse("1 pick Screenshot from  2026-12-21.png   # the newest", error, folder);
    // Removed before the first assertion, so that a failing test leaves no photo behind.
    std::filesystem::remove(photo);
    ASSERT_TRUE(script) << error.message;
    ASSERT_EQ(script->events.size(), 1u);
    // The path ends at ".png": the trailing comment and the spaces in front of it are no part of
    // the name.
    EXPECT_EQ(script->events[0].path, photo);
}

TEST_F(ScriptFile, AByteOrderMarkBeforeTheFirstLineIsPassedOver)
{
    ScriptError error;
    // The literal is split because a hex escape takes in as many hex digits as follow: joined up,
    // the 0 of 0.5 would belong to \xBF.
    const std::optional<TouchScript> script = TouchScript::parse("\xEF\xBB\xBF" "0.5 quit\n", error);
    ASSERT_TRUE(script) << error.message;
    ASSERT_EQ(script->events.size(), 1u);
    EXPECT_EQ(script->events[0].kind, ScriptEvent::Kind::quit);
}

TEST_F(ScriptFile, AMissingFileCannotBeRead)
{
    // Nothing is written first, so the path names no file and the message has no line number to
    // give.
    std::string failure;
    EXPECT_FALSE(TouchScript::read(path, failure));
    EXPECT_EQ(failure, path + ": cannot be read: No such file or directory");
}

// Parses a script that is expected to be valid. ASSERT_TRUE cannot be used in a function that
// returns a value, so a failure is recorded here and the caller goes on with an empty script.
TouchScript scriptOf(const std::string& text)
{
    ScriptError error;
    std::optional<TouchScript> script = TouchScript::parse(text, error);
    EXPECT_TRUE(script) << error.line << ": " << error.message;
    return script.value_or(TouchScript{});
}

// The host is handed the touches and wheel turns as input, everything else as
// cues at their times, and nothing past a quit: the play ends at the quit.
TEST(TouchScriptPlayer, HandsTheHostInputAndCuesUpToTheQuit)
{
    // The host comes first, since the run is built on its backend and the player on the run.
    HeadlessHost host;
    UIApplicationRun run{UIApplication::sharedApplication(), host.backend()};
    TouchScriptPlayer player(scriptOf("0.1 down a 1 2\n0.1 capture a.png\n0.1 wheel 1 2 3\n"
                                      "0.15 record start a.webp\n0.16 record stop\n0.17 cancel\n"
                                      "0.2 quit\n0.3 up a 1 2"),
                             run);
    // These stand for the index of the alternative an entry's input holds: touch is 0, wheel 1 and
    // cue 2. Reordering the alternatives changes what the comparison below means.
    enum { touch, wheel, cue };
    std::vector<std::pair<Nanoseconds, std::size_t>> played;
    for (const backend::TimedInput& entry : player.timeline())
        played.emplace_back(entry.time, entry.input.index());
    using Played = std::vector<std::pair<Nanoseconds, std::size_t>>;
    // Eight events give seven entries, because the up at 0.3 seconds comes after the quit. The
    // three entries at 100 ms keep their written order although their kinds differ.
    EXPECT_EQ(played, (Played{{100 * ms, touch},
                              {100 * ms, cue},
                              {100 * ms, wheel},
                              {150 * ms, cue},
                              {160 * ms, cue},
                              {170 * ms, cue},
                              {200 * ms, cue}}));
}

}
