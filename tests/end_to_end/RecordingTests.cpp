// Recordings of headless runs, read back by an independent reader and held
// against the frames that capture writes at the same times of the same run.

#include "AnimatedImage.h"
#include "FileSizeLimit.h"
#include "PNGImage.h"
#include "ProgramRun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <sstream>

namespace {

const std::string program = PELORIN_PROGRAM;

const std::string flick = "0.2 down f 100 200\n"
                          "0.3 move f 150 185\n"
                          "0.35 up f 200 170\n";

// The lines of a script, in the order of their times.
std::string inTimeOrder(const std::string& script)
{
    std::multimap<double, std::string> lines;
    std::istringstream all(script);
    for (std::string line; std::getline(all, line);)
        lines.emplace(std::stod(line), line);
    std::string ordered;
    for (const auto& [time, line] : lines)
        ordered += line + "\n";
    return ordered;
}

ProgramRun played(const TemporaryFolder& folder, const std::string& script, std::vector<std::string> arguments = {})
{
    const std::string path = folder.file("script-" + std::to_string(std::hash<std::string>()(script)) + ".txt");
    writeFile(path, inTimeOrder(script));
    arguments.insert(arguments.begin(), {"--headless", "--script", path});
    return ProgramRun::of(program, arguments);
}

AnimatedImage readBack(const std::string& path)
{
    std::string failure;
    std::optional<AnimatedImage> animation = AnimatedImage::read(path, failure);
    EXPECT_TRUE(animation) << failure;
    return animation.value_or(AnimatedImage{});
}

// Captures of the script's run at each of the times, in a run of its own.
// A frame's start is the clock rounded to the millisecond (the timer's tick
// at 200.000004 ms starts a frame at 200 ms), so the times keep half a
// millisecond away from the ticks, at multiples of 1/60 s.
std::vector<PNGImage> capturesAt(const TemporaryFolder& folder, const std::string& script,
                                 const std::vector<std::string>& times)
{
    std::string captures;
    for (const std::string& time : times)
        captures += time + " capture " + folder.file("at-" + time + ".png") + "\n";
    const ProgramRun run = played(folder, script + captures);
    EXPECT_EQ(run.status, 0) << run.errors;
    std::vector<PNGImage> images;
    for (const std::string& time : times) {
        std::optional<PNGImage> image = PNGImage::read(folder.file("at-" + time + ".png"));
        EXPECT_TRUE(image) << time;
        images.push_back(image.value_or(PNGImage{}));
    }
    return images;
}

void expectShownAt(const AnimatedImage& animation, const std::vector<std::string>& times, double recordingStart,
                   const std::vector<PNGImage>& captures)
{
    for (std::size_t i = 0; i < times.size(); ++i) {
        const double at = (std::stod(times[i]) - recordingStart) * 1000.0;
        const PNGImage* frame = animation.frameAt(at);
        ASSERT_TRUE(frame) << "nothing shown at " << at << " ms";
        EXPECT_EQ(frame->width(), 320);
        EXPECT_EQ(frame->height(), 480);
        EXPECT_TRUE(frame->pixels() == captures[i].pixels()) << "the frame at " << at << " ms";
    }
}

class RecordingFormat : public testing::TestWithParam<const char*> {
protected:
    std::string recording(const std::string& name) const { return folder.file(name + "." + GetParam()); }
    TemporaryFolder folder;
};

TEST_P(RecordingFormat, AFlickPlaysBackAsTheCapturesAtTheSameTimes)
{
    const std::string script = flick + "1.0 quit\n";
    const ProgramRun run = played(folder, script, {"--record", recording("flick")});
    ASSERT_EQ(run.status, 0) << run.errors;
    const AnimatedImage animation = readBack(recording("flick"));
    EXPECT_EQ(animation.totalDuration(), 1000);   // from launch to the end of the run

    // The launch, the flick's begin and end, the spin it gave, the last frame.
    const std::vector<std::string> times{"0", "0.108", "0.2006", "0.3501", "0.5123", "0.7251", "0.999"};
    expectShownAt(animation, times, 0.0, capturesAt(folder, script, times));
}

TEST_P(RecordingFormat, TheSameScriptGivesTheSameBytes)
{
    const std::string script = flick + "0.6 quit\n";
    ASSERT_EQ(played(folder, script, {"--record", recording("first")}).status, 0);
    ASSERT_EQ(played(folder, script, {"--record", recording("second")}).status, 0);
    EXPECT_EQ(readFile(recording("first")), readFile(recording("second")));
}

TEST_P(RecordingFormat, RecordStartAndStopBoundTheRecording)
{
    const std::string script = flick + "0.26 record start " + recording("bounded") + "\n0.56 record stop\n0.8 quit\n";
    const ProgramRun run = played(folder, script);
    ASSERT_EQ(run.status, 0) << run.errors;
    const AnimatedImage animation = readBack(recording("bounded"));
    EXPECT_EQ(animation.totalDuration(), 300);

    // The screen shown at the start is the first frame.
    const std::vector<std::string> times{"0.26", "0.3006", "0.4081", "0.559"};
    expectShownAt(animation, times, 0.26, capturesAt(folder, flick + "0.8 quit\n", times));
}

INSTANTIATE_TEST_SUITE_P(Formats, RecordingFormat, testing::Values("webp", "png"));

struct BadOutput {
    const char* name;
    std::string file;     // in the test's folder
    std::string reason;
    bool fullDisk = false;   // writes stop at 4 KB, as on a full disk
};

void PrintTo(const BadOutput& c, std::ostream* os)
{
    *os << c.name;
}

enum class Asked { byOption, byScript };

class BadRecordingOutput : public testing::TestWithParam<std::tuple<BadOutput, Asked>> {};

TEST_P(BadRecordingOutput, SaysWhyInOneLineAndLeavesNoFile)
{
    const auto& [bad, asked] = GetParam();
    TemporaryFolder folder;
    writeFile(folder.file("file"), "a file, not a folder");
    std::filesystem::create_directory(folder.file("folder.webp"));
    const std::string path = folder.file(bad.file);
    const std::string seen = folder.file("seen.png");
    std::string script = "0 capture " + seen + "\n";
    std::vector<std::string> arguments;
    if (asked == Asked::byOption)
        arguments = {"--record", path};
    else
        script += "0 record start " + path + "\n";
    script += "0.5 quit\n";
    writeFile(folder.file("script"), script);
    arguments.insert(arguments.begin(), {"--headless", "--script", folder.file("script")});

    std::optional<FileSizeLimit> fullDisk;
    if (bad.fullDisk)
        fullDisk.emplace(4096);   // the program inherits it; the capture fits, the recording does not
    const ProgramRun run = ProgramRun::of(program, arguments);
    fullDisk.reset();
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.errors, "pelorin: cannot record to " + path + ": " + bad.reason + "\n");
    // Refused before the run, where that can be known.
    EXPECT_EQ(std::filesystem::exists(seen), bad.fullDisk);
    std::set<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
        left.insert(entry.path().filename());
    std::set<std::string> expected{"file", "folder.webp", "script"};
    if (bad.fullDisk)
        expected.insert("seen.png");
    EXPECT_EQ(left, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, BadRecordingOutput,
    testing::Combine(
        testing::Values(BadOutput{"UnknownExtension", "run.gif", "a recording is an animated .webp or .png file"},
                        BadOutput{"NoExtension", "run", "a recording is an animated .webp or .png file"},
                        BadOutput{"MissingFolder", "missing/run.webp", "No such file or directory"},
                        BadOutput{"FolderIsAFile", "file/run.png", "Not a directory"},
                        BadOutput{"PathIsAFolder", "folder.webp", "Is a directory"},
                        BadOutput{"FullDiskWebP", "run.webp", "File too large", true},
                        BadOutput{"FullDiskPNG", "run.png", "File too large", true}),
        testing::Values(Asked::byOption, Asked::byScript)),
    [](const testing::TestParamInfo<std::tuple<BadOutput, Asked>>& info) {
        return std::string(std::get<0>(info.param).name) +
               (std::get<1>(info.param) == Asked::byOption ? "ByOption" : "ByScript");
    });

}
