// The program as a user runs it, headless.

#include "PNGImage.h"
#include "ProgramRun.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <regex>

namespace {

// Starts the built program as a child process and judges it by what comes out: exit status,
// standard output, standard error, log messages and captured PNG files. Plain cases go through one
// helper that fixes the executable, a table of refusals feeds a single parameterised test, and a
// fixture runs a copy of the program from a temporary folder whose description file each test
// controls. Tests share no files, since each makes its own temporary folder where it needs one.
// Exit status 2 is expected where the command line is refused, and 1 where the surroundings fail
// the program, such as a display, a description or an output path.
const std::string program = PELORIN_PROGRAM;

// An environment entry is either NAME=value or a bare NAME. The cases that expect "no display"
// pass bare names, so they count on a bare name keeping that variable from the program, whatever
// the machine running the tests has set.
ProgramRun pelorin(const std::vector<std::string>& arguments, const std::vector<std::string>& environment = {})
{
    return ProgramRun::of(program, arguments, environment);
}

TEST(ProgramRun, AHeadlessRunCapturesTheSameFrameEveryTime)
{
    TemporaryFolder folder;
    // Two separate processes write two files, so state left over in one process cannot make the
    // frames agree.
    const ProgramRun first = pelorin({"--headless", "--run-for", "0.5", "--capture", folder.file("a.png")});
    const ProgramRun second = pelorin({"--headless", "--run-for", "0.5", "--capture", folder.file("b.png")});
    ASSERT_EQ(first.status, 0) << first.errors;
    ASSERT_EQ(second.status, 0) << second.errors;
    EXPECT_TRUE(first.logMessages.empty()) << first.errors;

    std::optional<PNGImage> image = PNGImage::read(folder.file("a.png"));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width(), 320);
    EXPECT_EQ(image->height(), 480);
    // The middle of the 320 x 480 frame; the next check takes a point near the corner, where the
    // background is black.
    EXPECT_EQ(image->at(160, 240), (RGBA{255, 255, 255, 255}));   // the cube
    EXPECT_EQ(image->at(5, 5), (RGBA{0, 0, 0, 255}));
    EXPECT_EQ(image->at(112, 440), (RGBA{255, 255, 255, 255}));   // the button, inside its border
    // Compares the files byte for byte, so the PNG encoding has to repeat exactly as well as the
    // pixels.
    EXPECT_EQ(readFile(folder.file("a.png")), readFile(folder.file("b.png")));
}

// The program runs under a small file-size limit with SIGXFSZ at its default,
// as a shell's `ulimit -f` leaves it.
TEST(ProgramRun, AFileSizeLimitFailsTheCaptureWithItsReasonInsteadOfEndingTheProgram)
{
    TemporaryFolder folder;
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Only the soft limit is lowered. The hard limit stays as it was, so the test process may
    // raise the soft one again without privileges.
    rlimit limited = saved;
    limited.rlim_cur = 1000;
    // The limit is set on the test process because a child inherits it. No assertion stands
    // between here and the restoring call, so an early return cannot leave later tests running
    // under 1000 bytes.
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    const ProgramRun run = pelorin({"--headless", "--run-for", "0.1", "--capture", folder.file("cube.png")});
    setrlimit(RLIMIT_FSIZE, &saved);

    // A write past the limit raises SIGXFSZ, whose default action kills the process. Status 1
    // together with the text for EFBIG shows that the program got the error back from the write
    // and exited by itself.
    EXPECT_EQ(run.status, 1) << run.errors;
    EXPECT_NE(run.errors.find("File too large"), std::string::npos) << run.errors;
    EXPECT_TRUE(std::filesystem::is_empty(folder.path())) << "nothing half-written is left";
}

TEST(ProgramRun, TheCubeTurnsWithVirtualTime)
{
    TemporaryFolder folder;
    // Both runs must succeed before the files are compared; otherwise a capture that was never
    // written would also count as different.
    ASSERT_EQ(pelorin({"--headless", "--run-for", "0.25", "--capture", folder.file("early.png")}).status, 0);
    ASSERT_EQ(pelorin({"--headless", "--run-for", "0.5", "--capture", folder.file("late.png")}).status, 0);
    EXPECT_NE(readFile(folder.file("early.png")), readFile(folder.file("late.png")));
}

struct Refusal {
    // Becomes the last part of the test's name, so it must be unique in the table and made of
    // letters and digits only.
    const char* name;
    std::vector<std::string> arguments;
    std::vector<std::string> environment;
    // 2 for a command line that is refused, 1 for a failure met in the surroundings, such as no
    // display, no OpenGL ES or a capture that cannot be written.
    int status;
    std::string line;   // a line of standard error, whole
};

// A case of the table prints as its name.
void PrintTo(const Refusal& c, std::ostream* os)
{
    *os << c.name;
}

// Holds no state of its own; it only ties the table's rows to the test below.
class ProgramRefusal : public testing::TestWithParam<Refusal> {};

TEST_P(ProgramRefusal, SaysWhyInOneLineAndExitsNonZero)
{
    const Refusal& refusal = GetParam();
    const ProgramRun run = pelorin(refusal.arguments, refusal.environment);
    EXPECT_EQ(run.status, refusal.status) << run.errors;
    // The line, and nothing after it but the usage for a word the program does not know.
    ASSERT_TRUE(run.errors.starts_with(refusal.line + "\n")) << run.errors;
    // In range because the assertion above has returned unless the line and its newline are there.
    // For '--spin' the rest begins with "pelorin: usage: "; for most refusals it is empty.
    const std::string rest = run.errors.substr(refusal.line.size() + 1);
    EXPECT_TRUE(rest.empty() || rest.starts_with("pelorin: usage: ")) << run.errors;
    EXPECT_TRUE(run.logMessages.empty()) << run.errors;
}

// Each row gives arguments, environment, status and the expected first line. In the escape cases
// the input holds the single byte \x1b while the expected text has a doubled backslash, so the
// program must print the four visible characters \x1b instead of the byte. The lambda at the end
// names each test after its row, so a new row needs a name not yet used.
INSTANTIATE_TEST_SUITE_P(
    Refusals, ProgramRefusal,
    testing::Values(
        Refusal{"UnknownOption", {"--spin"}, {}, 2, "pelorin: unknown option '--spin'"},
        Refusal{"RunForWithoutAValue", {"--headless", "--run-for"}, {}, 2, "pelorin: --run-for needs a value"},
        Refusal{"RunForNotANumber", {"--headless", "--run-for", "soon"}, {}, 2,
                "pelorin: --run-for takes a number of seconds, 0 or more, not 'soon'"},
        Refusal{"RunForPastTheClock", {"--headless", "--run-for", "1e40"}, {}, 2,
                "pelorin: --run-for is at most 9200000000 seconds, not '1e40'"},
        Refusal{"HeadlessWithoutAnEnd", {"--headless"}, {}, 2,
                "pelorin: --headless needs --run-for SECONDS or --script FILE to end"},
        Refusal{"WindowScaleOutOfRange", {"--window-scale", "4.5"}, {}, 2,
                "pelorin: --window-scale takes a number from 1 to 4 (2, or 1.5), not '4.5'"},
        Refusal{"WindowScaleNotANumber", {"--window-scale", "1.5x"}, {}, 2,
                "pelorin: --window-scale takes a number from 1 to 4 (2, or 1.5), not '1.5x'"},
        Refusal{"NoDisplay", {}, {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}, 1,
                "pelorin: no display: set DISPLAY (or WAYLAND_DISPLAY) or run with --headless"},
        // A display that is set but not there is named, not taken for none;
        // nothing of the libraries' own comes before the line (libwayland
        // prints one when it looks for a compositor without XDG_RUNTIME_DIR).
        Refusal{"NoXServerAtTheDisplay", {}, {"DISPLAY=:959", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "XDG_RUNTIME_DIR"},
                1, "pelorin: cannot open the X display :959"},
        Refusal{"NoCompositorAtTheWaylandDisplay",
                {},
                {"WAYLAND_DISPLAY=pelorin-none", "XDG_RUNTIME_DIR=/nonexistent", "DISPLAY", "SDL_VIDEODRIVER"},
                1,
                "pelorin: cannot reach the Wayland compositor at pelorin-none"},
        Refusal{"WaylandDisplayWithoutARuntimeFolder", {}, {"WAYLAND_DISPLAY=pelorin-none", "XDG_RUNTIME_DIR", "DISPLAY",
                "SDL_VIDEODRIVER"}, 1,
                "pelorin: cannot reach the Wayland compositor at pelorin-none: XDG_RUNTIME_DIR is not set"},
        Refusal{"NeitherDisplayThere",
                {},
                {"WAYLAND_DISPLAY=pelorin-none", "XDG_RUNTIME_DIR=/nonexistent", "DISPLAY=:959", "SDL_VIDEODRIVER"},
                1,
                "pelorin: cannot reach the Wayland compositor at pelorin-none; cannot open the X display :959"},
        Refusal{"DisplayNameWithAnEscape", {}, {"DISPLAY=:959\x1b[2J", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}, 1,
                "pelorin: cannot open the X display :959\\x1b[2J"},
        Refusal{"PhotosAFile", {"--photos", "/dev/null"}, {}, 2, "pelorin: --photos: /dev/null is not a folder"},
        Refusal{"PhotosInsideAFileWithAnEscapeInItsPath", {"--photos", "/dev/null/\x1b[2J"}, {}, 2,
                "pelorin: --photos: /dev/null/\\x1b[2J is not a folder"},
        Refusal{"NoOpenGLES",
                {"--headless", "--run-for", "0.1"},
                {"__EGL_VENDOR_LIBRARY_DIRS=" PELORIN_NO_EGL_VENDORS},
                1,
                "pelorin: OpenGL ES 1.1 through EGL is not available: eglGetDisplay failed (EGL_BAD_PARAMETER)"},
        Refusal{"UnwritableCapture",
                {"--headless", "--run-for", "0.1", "--capture", "/nonexistent/out.png"},
                {},
                1,
                "pelorin: cannot write /nonexistent/out.png: No such file or directory"},
        // The path as given, its control characters kept off the terminal.
        Refusal{"UnwritableCaptureWithAnEscapeInItsPath",
                {"--headless", "--run-for", "0.1", "--capture", "/nonexistent/\x1b[2Jout.png"},
                {},
                1,
                "pelorin: cannot write /nonexistent/\\x1b[2Jout.png: No such file or directory"},
        // Refused before anything runs: before the window is looked for.
        Refusal{"UnwritableCaptureBeforeTheRun", {"--capture", "/nonexistent/out.png"}, {"DISPLAY", "WAYLAND_DISPLAY"},
                1, "pelorin: cannot write /nonexistent/out.png: No such file or directory"}),
    [](const testing::TestParamInfo<Refusal>& info) { return info.param.name; });

TEST(ProgramRun, AnUnknownOptionGetsTheUsageOnStandardError)
{
    const ProgramRun run = pelorin({"--spin"});
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(run.output.empty());
    // The leading newline in the search puts the usage on a line after the reason. The table's
    // test merely allows the usage there; this one requires it.
    EXPECT_NE(run.errors.find("\npelorin: usage: pelorin [--headless] "), std::string::npos) << run.errors;
}

TEST(ProgramRun, HelpPrintsTheUsageAndALineAnOptionAndVersionOneLine)
{
    // Whatever else is asked for, nothing runs: no window, no OpenGL ES.
    const std::vector<std::string> noDisplay{"DISPLAY", "WAYLAND_DISPLAY"};
    const ProgramRun help = pelorin({"--help"}, noDisplay);
    EXPECT_EQ(help.status, 0) << help.errors;
    EXPECT_TRUE(help.errors.empty()) << help.errors;
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // check.
    EXPECT_EQ(help.output.rfind("usage: pelorin [--headless]", 0), 0u) << help.output;
    // The newline and two spaces before the name, and the space after it, match an option's own
    // line of help and not its mention in the usage line.
    for (const char* option : {"--headless", "--run-for", "--capture", "--script", "--window-scale", "-h, --help",
                               "--version"})
        EXPECT_NE(help.output.find("\n  " + std::string(option) + " "), std::string::npos) << option;
    const ProgramRun shortHelp = pelorin({"-h"}, noDisplay);
    EXPECT_EQ(shortHelp.status, 0) << shortHelp.errors;
    EXPECT_EQ(shortHelp.output, help.output);

    // --headless with nothing to end the run is refused with status 2 when given alone, so status
    // 0 here shows that --version is answered before that check.
    const ProgramRun version = pelorin({"--headless", "--version"}, noDisplay);
    EXPECT_EQ(version.status, 0) << version.errors;
    EXPECT_TRUE(std::regex_match(version.output, std::regex("pelorin [0-9]+\\.[0-9]+\\.[0-9]+\n"))) << version.output;
}

// Not there yet is an empty library, as a new camera's folder is: said once,
// and the run goes on.
TEST(ProgramRun, AMissingPhotosFolderIsSaidOnceAndIsAnEmptyLibrary)
{
    TemporaryFolder folder;
    const ProgramRun run = pelorin({"--headless", "--run-for", "0.1", "--photos", folder.file("Not Yet")});
    EXPECT_EQ(run.status, 0) << run.errors;
    // Asserted, not merely expected, because the next line indexes the first message.
    ASSERT_EQ(run.logMessages.size(), 1u) << run.errors;
    EXPECT_EQ(run.logMessages[0], folder.file("Not Yet") + ": no such folder: the photo library is empty");
}

// Root reads any folder: the program runs as nobody, where the system lets
// the test become it.
TEST(ProgramRun, APhotosFolderThatCannotBeReadIsRefusedBeforeTheRun)
{
    TemporaryFolder folder;
    // Opened to everyone so that another user can get through to the folder inside; the refusal
    // then comes from that folder's own permissions.
    std::filesystem::permissions(folder.path(), std::filesystem::perms::all);
    const std::string locked = folder.file("Locked");
    std::filesystem::create_directory(locked);
    std::filesystem::permissions(locked, std::filesystem::perms::none);
    // Without --headless, a program that accepted the folder would go on to look for a window and
    // fail with another message or none.
    const std::vector<std::string> arguments{"--photos", locked};
    const ProgramRun run =
        geteuid() == 0 ? ProgramRun::of("/usr/bin/setpriv",
                                        [&] {
                                            // setpriv takes its own options first, then the
                                            // program and its arguments. 65534 is the usual id of
                                            // nobody, and the supplementary groups are dropped so
                                            // that none of root's groups goes along.
                                            std::vector<std::string> asNobody{"--reuid=65534", "--regid=65534",
                                                                              "--clear-groups", program};
                                            asNobody.insert(asNobody.end(), arguments.begin(), arguments.end());
                                            return asNobody;
                                        }())
                       : pelorin(arguments);
    // Permissions come back before the checks, because an owner who is not root could not list the
    // folder, as a recursive removal has to.
    std::filesystem::permissions(locked, std::filesystem::perms::owner_all);
    EXPECT_EQ(run.status, 2) << run.errors;
    // The whole of standard error is compared, so neither the usage nor a second message may
    // follow.
    EXPECT_EQ(run.errors, "pelorin: --photos: " + locked + " cannot be read: Permission denied\n");
}

// The program with an interface description of the test's own beside it.
class ProgramWithDescription : public testing::Test {
protected:
    void SetUp() override
    {
        // The program looks for MainWindow.json beside its own executable, so running a copy keeps
        // the built program's description out of these tests.
        std::filesystem::copy_file(program, copy);
    }

    ProgramRun run() { return ProgramRun::of(copy, {"--headless", "--run-for", "0.1"}); }

    // Must stay declared before the two paths below: members are initialised in order of
    // declaration, and both paths are made from it.
    TemporaryFolder folder;
    const std::string copy = folder.file("pelorin");
    const std::string description = folder.file("MainWindow.json");
};

TEST_F(ProgramWithDescription, AMissingDescriptionIsNamed)
{
    const ProgramRun result = run();
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.errors.find("pelorin: " + description + ": cannot be read: No such file or directory\n"),
              std::string::npos)
        << result.errors;
}

TEST_F(ProgramWithDescription, AMalformedDescriptionSaysWhereAndWhat)
{
    writeFile(description, "{ \"objects\": [\n  { \"id\": \"w\", \"class\": \"UIWindow\" \n] }");
    const ProgramRun result = run();
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(std::regex_search(result.errors, std::regex("pelorin: " + description +
                                                            ": not valid JSON: parse error at line 3, column 1")))
        << result.errors;
}

TEST_F(ProgramWithDescription, ADescriptionWithoutADelegateIsRefused)
{
    // Valid JSON with a single window and no connections, so it passes the parser and is refused
    // for its content.
    writeFile(description, R"({ "objects": [ { "id": "w", "class": "UIWindow", "initializer": "initWithCoder" } ] })");
    const ProgramRun result = run();
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.errors.find(description + ": no object is connected to the application's delegate outlet"),
              std::string::npos)
        << result.errors;
}

TEST(ProgramRun, LogLinesCarryTheDateTimeNameAndProcessId)
{
    TemporaryFolder folder;
    const std::string script = folder.file("tap.txt");
    // The script has no quit line and the run gets no --run-for; the run ends with the script.
    writeFile(script, "0.1 down a 100 100\n0.2 up a 100 100\n");
    const ProgramRun run = pelorin({"--headless", "--script", script});
    ASSERT_EQ(run.status, 0) << run.errors;
    // Searches the raw standard error, since the messages compared in other tests come without
    // this prefix. With multiline, ^ and $ match at line ends, so one whole line must fit even
    // when others surround it.
    EXPECT_TRUE(std::regex_search(run.errors, std::regex(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} pelorin\[\d+\] touches ended$)",
                                                         std::regex::multiline)))
        << run.errors;
}

}
