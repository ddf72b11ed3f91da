// A 12-megapixel JPEG from its file to the cube's texture: the application's
// way (UIImage::imageWithContentsOfFile, then EGLView::setCubeTexture)
// against a bare pipeline of our own (libjpeg-turbo, pixman, glTexImage2D).
// Each side runs in fresh child processes, so that its first pick meets the
// machine as a first pick does, and its peak memory is its own. Then a
// 150-pixel thumbnail of the photo against its full decode, and the full
// decode of the photo with a colour profile against it without one, in this
// process.

#include "AppFrameLoop.h"
#include "BareGLES.h"
#include "BareTexturePipeline.h"
#include "CPUTime.h"
#include "CommandLine.h"
#include "Statistics.h"
#include "Stopwatch.h"
#include "TestPhoto.h"

#include "CoreGraphics/CGBitmapContext.h"
#include "Foundation/NSData.h"
#include "Foundation/WorkQueue.h"
#include "ImageIO/CGImageSource.h"
#include "UIKit/ImagePicker/PickMemory.h"
#include "UIKit/UIImage.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <iterator>
#include <functional>
#include <future>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace {

// The time and memory goals are upper limits on the application's median divided by the bare
// pipeline's: 0.8 asks for at most four fifths of its time.
constexpr double timeGoal = 0.8;
// A photo this large or larger is held to the looser memory goal.
constexpr long largePhotoPixels = 50'000'000;
constexpr double memoryGoal = 1.0;
constexpr double largePhotoMemoryGoal = 1.05;
// A share of the full decode's median time, which the thumbnail has to stay strictly under.
constexpr double thumbnailGoal = 0.1;
// Unlike the ratios above, this is the extra CPU time as a share of the plain decode's: 0.1 allows
// 10% more.
constexpr double colourGoal = 0.1;

// Resident memory of this process now and at its peak since the last reset, in bytes.
long statusBytes(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    // The field is matched at the start of a line, colon included. A line such as "VmRSS: 1234 kB"
    // gives 1234, as atol skips the blanks and stops at the unit, and so 1263616 bytes.
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0)
            return std::atol(line.c_str() + std::string(field).size()) * 1024;
    throw std::runtime_error(std::string("/proc/self/status has no ") + field);
}

void resetPeakMemory()
{
    // Writing 5 makes Linux set the peak (VmHWM) back to what is resident now; without it a higher
    // peak from the setup would hide that of the pick.
    std::ofstream("/proc/self/clear_refs") << "5";
}

// One child: its picks, timed, and the memory the first one took above what
// the process held before it.
int runChild(const std::string& side, const std::string& photo, long picks)
{
    std::function<void()> pick;
    std::vector<double> mainThreadSeconds;
    std::unique_ptr<bench::AppFrameLoop> app;
    std::unique_ptr<bench::BareGLES> bareContext;
    std::unique_ptr<WorkQueue> worker;
    bench::BareTexturePipeline bare;
    if (side == "app") {
        app = std::make_unique<bench::AppFrameLoop>();
        pick = [&] {
            Ref<UIImage> image = UIImage::imageWithContentsOfFile(photo);
            if (!image)
                throw std::runtime_error("the application cannot read " + photo);
            app->view().setCubeTexture(image);
            glFinish();
        };
    } else if (side == "main-thread") {
        // A pick through the picker: the photo is opened, decoded and drawn
        // ahead for its texture, on a worker of its own as on the picker's; then
        // the main thread's part, setCubeTexture, timed on its own as well.
        // The worker is there before the pick, and has worked before, as the
        // picker's have (the library, thumbnails): its thread's stack and
        // heap are not new at the pick.
        app = std::make_unique<bench::AppFrameLoop>();
        worker = std::make_unique<WorkQueue>(1);
        const auto onWorker = [&](const std::function<void()>& job) {
            std::packaged_task<void()> task(job);
            std::future<void> done = task.get_future();
            worker->submit([&task] { task(); });
            done.get();
        };
        // As the picker's workers made the photo's thumbnail before it was tapped.
        onWorker([&] {
            const std::unique_ptr<volatile std::uint8_t[]> scratch(new volatile std::uint8_t[64 * 1024]);
            for (std::size_t at = 0; at < 64 * 1024; at += 4096)
                scratch[at] = 1;
            std::string failure;
            if (Ref<CGImageSource> source = CGImageSourceCreateWithFile(photo, &failure))
                source->createThumbnail(150, failure);
        });
        pick = [&, onWorker] {
            Ref<UIImage> image;
            const std::size_t largest = picker::largestTextureSide();
            onWorker([&] {
                image = UIImage::imageWithContentsOfFile(photo);
                if (image)
                    picker::drawAheadForTexture(image->CGImage(), largest);
            });
            if (!image)
                throw std::runtime_error("the application cannot read " + photo);
            const bench::Stopwatch stopwatch;
            app->view().setCubeTexture(image);
            glFinish();
            mainThreadSeconds.push_back(stopwatch.elapsedSeconds());
        };
    } else if (side == "bare") {
        bareContext = std::make_unique<bench::BareGLES>(320, 480);
        pick = [&] { bare.pick(photo); };
    } else {
        throw std::invalid_argument("--child takes app or bare");
    }
    std::vector<double> seconds;
    resetPeakMemory();
    const long before = statusBytes("VmRSS:");
    long peak = 0;
    for (long i = 0; i < picks; ++i) {
        const bench::Stopwatch stopwatch;
        pick();
        seconds.push_back(stopwatch.elapsedSeconds());
        if (i == 0)
            peak = statusBytes("VmHWM:") - before;
    }
    std::printf("peak %ld seconds", peak);
    for (double s : seconds)
        std::printf(" %.6f", s);
    if (!mainThreadSeconds.empty())
        std::printf(" main-thread");
    for (double s : mainThreadSeconds)
        std::printf(" %.6f", s);
    std::printf("\n");
    return 0;
}

// A file of our own in /tmp, removed at the end.
struct TemporaryFile {
    std::string path;
    TemporaryFile()
    {
        char name[] = "/tmp/pelorin-bench-photo-XXXXXX.jpg";
        // mkstemps replaces the six X in place, so the name has to be a writable array; 4 is the
        // length of the ".jpg" after them.
        const int descriptor = mkstemps(name, 4);
        if (descriptor < 0)
            throw std::runtime_error("cannot make a file for the photo");
        // The empty file stays on disk and holds the name, and the photo is later written to it by
        // path.
        close(descriptor);
        path = name;
    }
    ~TemporaryFile() { std::remove(path.c_str()); }
    // A copy would remove the file while the other object still relies on it.
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
};

// Runs the command with its standard output read back; its errors go to ours.
std::string runAndRead(const std::vector<std::string>& command)
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        throw std::runtime_error("cannot make a pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    std::vector<char*> arguments;
    for (const std::string& argument : command)
        arguments.push_back(const_cast<char*>(argument.c_str()));
    arguments.push_back(nullptr);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, arguments[0], &actions, nullptr, arguments.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's own writing end must be closed before the loop, or read would never meet the
    // end of the output.
    close(pipeEnds[1]);
    std::string output;
    char buffer[4096];
    ssize_t got = 0;
    // The output is drained before the wait: a child with more to say than the pipe holds would
    // block, and waiting for it first would never end.
    while (spawned == 0 && (got = read(pipeEnds[0], buffer, sizeof buffer)) > 0)
        output.append(buffer, static_cast<std::size_t>(got));
    close(pipeEnds[0]);
    int status = 0;
    // The message names the second and third elements, so a command needs at least three, as in a
    // program followed by "--child app".
    if (spawned != 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("the child " + command[1] + " " + command[2] + " failed");
    return output;
}

// Collects the samples of one side over its child processes. Each child adds one first pick and
// one peak; with 5 rounds of 4 picks that makes 5 first picks, 15 later ones and 5 peaks.
struct Side {
    std::string name;
    std::vector<double> firstPicks{};
    std::vector<double> laterPicks{};
    std::vector<double> peaks{};
    std::vector<double> mainThreadPicks{};   // the main thread's part of each pick, where told apart
};

void runSide(Side& side, const std::string& self, const std::string& photo, long picks)
{
    std::istringstream line(runAndRead({self, "--child", side.name, "--photo", photo, "--picks", std::to_string(picks)}));
    std::string word;
    double peak = 0;
    // Reads past the labels "peak" and "seconds", keeping the number between them.
    line >> word >> peak >> word;
    side.peaks.push_back(peak);
    double seconds = 0;
    // The first number is the pick of a fresh process and is kept apart. The loop ends at the end
    // of the line or at a word that is no number.
    for (long i = 0; line >> seconds; ++i)
        (i == 0 ? side.firstPicks : side.laterPicks).push_back(seconds);
    // The failed read of a number left the stream in an error state, which must be cleared before
    // the word can be read. For a side without a main-thread part this next read simply fails.
    line.clear();
    if (line >> word && word == "main-thread")
        while (line >> seconds)
            side.mainThreadPicks.push_back(seconds);
}

// The scale changes just the printed values, such as 1e3 for seconds shown in ms; the ratio comes
// from the unscaled medians, so it holds for times and bytes alike.
void reportRatio(const char* what, const std::vector<double>& app, const std::vector<double>& bare, double scale,
                 const char* unit, double goal)
{
    const bench::Summary mine = bench::summarize(app), theirs = bench::summarize(bare);
    const double ratio = mine.median / theirs.median;
    std::printf("  %s\n    application %s\n    bare        %s\n    ratio %.3fx (goal: at most %.2fx) %s\n", what,
                bench::describe(mine, scale, unit).c_str(), bench::describe(theirs, scale, unit).c_str(), ratio, goal,
                ratio <= goal ? "met" : "NOT met");
}

// An exception from the work passes through, so a failed run yields no time.
double secondsOf(const std::function<void()>& work)
{
    const bench::Stopwatch stopwatch;
    work();
    return stopwatch.elapsedSeconds();
}

void compareThumbnail(const std::string& photo, const char* kind, long repeats, bool heldToGoal)
{
    std::vector<double> whole, thumbnail;
    for (long i = 0; i < repeats; ++i) {
        // Each measurement opens the file anew, so both sides pay for reading and parsing it, and
        // neither profits from a source the other has used.
        whole.push_back(secondsOf([&] {
            std::string failure;
            Ref<CGImageSource> source = CGImageSourceCreateWithFile(photo, &failure);
            if (!source || !source->createImage(failure))
                throw std::runtime_error("cannot decode " + photo + ": " + failure);
        }));
        thumbnail.push_back(secondsOf([&] {
            std::string failure;
            Ref<CGImageSource> source = CGImageSourceCreateWithFile(photo, &failure);
            Ref<CGImage> small = source ? source->createThumbnail(150, failure) : nullptr;
            // The longer side must be exactly 150, which catches an embedded thumbnail handed back
            // at its own 160 x 120.
            if (!small || std::max(CGImageGetWidth(small), CGImageGetHeight(small)) != 150)
                throw std::runtime_error("no 150-pixel thumbnail of " + photo + ": " + failure);
        }));
    }
    const bench::Summary wholeSummary = bench::summarize(whole), thumbnailSummary = bench::summarize(thumbnail);
    const double ratio = thumbnailSummary.median / wholeSummary.median;
    std::printf("a 150-pixel thumbnail against the full decode (CGImageSource) of the photo %s, %ld times each\n", kind,
                repeats);
    std::printf("  full decode %s\n  thumbnail   %s\n  ratio %.3f", bench::describe(wholeSummary, 1e3, "ms").c_str(),
                bench::describe(thumbnailSummary, 1e3, "ms").c_str(), ratio);
    // The ratio is printed either way; the verdict appears just for the photo that is held to the
    // goal.
    if (heldToGoal)
        std::printf(" (goal: under %.2f) %s", thumbnailGoal, ratio < thumbnailGoal ? "met" : "NOT met");
    std::printf("\n");
}

using Bytes = std::vector<std::uint8_t>;

Bytes readBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    // The extra parentheses keep this from being read as the declaration of a function. A file
    // that cannot be opened gives no bytes, and an empty one is refused with it.
    Bytes bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (bytes.empty())
        throw std::runtime_error("cannot read " + path);
    return bytes;
}

// The JPEG with the profile in one APP2 segment right after its start.
// Written into a file of its final size: GCC 14 takes the growth of a short
// vector by insert for an overflow (-Wstringop-overflow).
Bytes withProfile(const Bytes& jpeg, const Bytes& profile)
{
    static const char mark[] = "ICC_PROFILE";   // with its NUL
    const std::size_t length = 2 + sizeof mark + 2 + profile.size();   // the length counts itself
    if (length > 0xFFFF)
        throw std::runtime_error("the profile does not fit one segment");
    Bytes file(jpeg.size() + 2 + length);
    auto out = std::copy(jpeg.begin(), jpeg.begin() + 2, file.begin());
    *out++ = 0xFF;
    *out++ = 0xE2;
    *out++ = static_cast<std::uint8_t>(length >> 8);
    *out++ = static_cast<std::uint8_t>(length);
    out = std::copy(mark, mark + sizeof mark, out);
    *out++ = 1;   // the first segment
    *out++ = 1;   // of one
    out = std::copy(profile.begin(), profile.end(), out);
    std::copy(jpeg.begin() + 2, jpeg.end(), out);
    return file;
}

// The full decode (CGImageSource::createImage, from memory) of the photo as
// it is, with an Adobe RGB profile (converted), and with an sRGB profile
// (found to change nothing, so not run), interleaved; wall time, and the CPU
// time of the whole process (the conversion is split over the workers).
void compareColourConversion(const std::string& photo, long repeats)
{
    const Bytes plain = readBytes(photo);
    // Both profiles are read before any timing, and a missing one ends the comparison with an
    // exception.
    const struct {
        const char* name;
        Bytes file;
    } kinds[] = {
        {"no profile", plain},
        {"Adobe RGB", withProfile(plain, readBytes("/usr/share/color/icc/colord/AdobeRGB1998.icc"))},
        {"sRGB", withProfile(plain, readBytes("/usr/share/color/icc/colord/sRGB.icc"))},
    };
    // Indexed like kinds, so entry 0 is the plain photo that the others are measured against.
    std::vector<std::vector<double>> wall(3), cpu(3);
    for (long i = 0; i < repeats; ++i)
        for (std::size_t k = 0; k < 3; ++k) {
            // The data object is made before the clocks start, which keeps its cost out of the
            // decode.
            Ref<NSData> data = NSData::dataWithBytes(kinds[k].file.data(), kinds[k].file.size());
            const double cpuBefore = bench::processCPUSeconds();
            const bench::Stopwatch stopwatch;
            std::string failure;
            Ref<CGImageSource> source = CGImageSourceCreateWithData(data);
            if (!source || !source->createImage(failure))
                throw std::runtime_error(std::string("cannot decode the photo with ") + kinds[k].name + ": " + failure);
            wall[k].push_back(stopwatch.elapsedSeconds());
            cpu[k].push_back(bench::processCPUSeconds() - cpuBefore);
        }
    std::printf("the full decode (CGImageSource, from memory) of the photo without and with a colour profile, "
                "%ld times each, interleaved\n",
                repeats);
    const double plainWall = bench::summarize(wall[0]).median, plainCPU = bench::summarize(cpu[0]).median;
    for (std::size_t k = 0; k < 3; ++k) {
        // The share added to the plain median: 110 ms against 100 ms gives 0.1, printed as +10.0%.
        // The CPU share below is the one judged against the goal, as work split over threads may
        // hardly show in wall time.
        const double extraWall = bench::summarize(wall[k]).median / plainWall - 1;
        const double extraCPU = bench::summarize(cpu[k]).median / plainCPU - 1;
        std::printf("  %-10s wall %s, CPU %s", kinds[k].name, bench::describe(bench::summarize(wall[k]), 1e3, "ms").c_str(),
                    bench::describe(bench::summarize(cpu[k]), 1e3, "ms").c_str());
        if (k > 0)
            std::printf("; the conversion adds %+.1f%% wall, %+.1f%% CPU (goal: at most %.0f%%) %s", 100 * extraWall,
                        100 * extraCPU, 100 * colourGoal, extraCPU <= colourGoal ? "met" : "NOT met");
        std::printf("\n");
    }
}

// The stretch alone: CGContextDrawImage of the decoded photo over a
// 4096 x 4096 bitmap context, against one pixman_image_composite32 of the
// same pixels with the same filter.
void compareStretch(const std::string& photo, long repeats)
{
    std::string failure;
    Ref<CGImageSource> source = CGImageSourceCreateWithFile(photo, &failure);
    Ref<CGImage> image = source ? source->createImage(failure) : nullptr;
    if (!image)
        throw std::runtime_error("cannot decode " + photo + ": " + failure);
    constexpr int side = 4096;
    std::vector<std::uint32_t> texels(std::size_t{side} * side);
    Ref<CGContext> context = CGBitmapContextCreate(texels.data(), side, side, 8, side * 4,
                                                   CGColorSpaceCreateDeviceRGB(), kCGImageAlphaPremultipliedLast);
    // Both stretches write to the same texels, so they meet the same destination memory. This one
    // borrows the image's pixels, which the reference above keeps alive.
    const bench::BareStretch bareStretch(image->pixels(), int(CGImageGetWidth(image)), int(CGImageGetHeight(image)),
                                         int(CGImageGetBytesPerRow(image)), texels.data(), side, side);
    std::vector<double> drawn, bare;
    for (long i = 0; i < repeats; ++i) {
        drawn.push_back(secondsOf([&] { CGContextDrawImage(context, CGRectMake(0, 0, side, side), image); }));
        bare.push_back(secondsOf([&] { bareStretch.run(); }));
    }
    const bench::Summary mine = bench::summarize(drawn), theirs = bench::summarize(bare);
    std::printf("the stretch alone, %zu x %zu RGBX over 4096 x 4096, %ld times each\n", CGImageGetWidth(image),
                CGImageGetHeight(image), repeats);
    std::printf("  CGContextDrawImage        %s\n  pixman_image_composite32  %s\n  ratio %.3fx\n",
                bench::describe(mine, 1e3, "ms").c_str(), bench::describe(theirs, 1e3, "ms").c_str(),
                mine.median / theirs.median);
}

}

int main(int argc, char* argv[])
{
    try {
        const bench::CommandLine options(argc, argv,
                                         {"rounds", "picks", "thumbnails", "child", "photo", "width", "height",
                                          "write-photo", "upload", "upload-height", "colour-only"});
        const long width = options.integer("width", bench::photoWidth);
        const long height = options.integer("height", bench::photoHeight);
        if (width < 1 || height < 1 || width > 20000 || height > 20000)
            throw std::invalid_argument("--width and --height take 1 to 20000");
        const std::string written = options.text("write-photo", "");
        if (!written.empty()) {
            bench::writeTestPhoto(written, true, int(width), int(height));
            return 0;
        }
        const long picks = options.integer("picks", 4);
        if (picks < 2)
            throw std::invalid_argument("--picks takes 2 or more: the first and a later one");
        // The upload alone, in a bare context: glTexImage2D of a side x side
        // buffer (side x height with --upload-height), timed.
        if (const long side = options.integer("upload", 0); side != 0) {
            const long height = options.integer("upload-height", side);
            if (side < 1 || side > 16384 || height < 1 || height > 16384)
                throw std::invalid_argument("--upload and --upload-height take 1 to 16384");
            const bench::BareGLES context(320, 480);
            std::vector<std::uint32_t> texels(std::size_t(side) * std::size_t(height), 0xFF808080u);
            std::vector<double> seconds;
            for (long i = 0; i < picks; ++i) {
                GLuint texture = 0;
                glGenTextures(1, &texture);
                glBindTexture(GL_TEXTURE_2D, texture);
                seconds.push_back(secondsOf([&] {
                    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, GLsizei(side), GLsizei(height), 0, GL_RGBA,
                                 GL_UNSIGNED_BYTE, texels.data());
                    glFinish();
                }));
                glDeleteTextures(1, &texture);
            }
            std::printf("glTexImage2D of %ld x %ld: %s\n", side, height,
                        bench::describe(bench::summarize(seconds), 1e3, "ms").c_str());
            return 0;
        }
        const std::string child = options.text("child", "");
        if (!child.empty())
            return runChild(child, options.text("photo", ""), picks);

        const long rounds = options.integer("rounds", 5);
        const long thumbnails = options.integer("thumbnails", 10);
        if (rounds < 1 || thumbnails < 0)
            throw std::invalid_argument("--rounds takes 1 or more, --thumbnails 0 (none) or more");
        const TemporaryFile photo, withoutThumbnail;
        bench::writeTestPhoto(photo.path, true, int(width), int(height));
        bench::writeTestPhoto(withoutThumbnail.path, false, int(width), int(height));
        if (options.integer("colour-only", 0) != 0) {
            compareColourConversion(withoutThumbnail.path, thumbnails);
            return 0;
        }

        char self[4096] = {};
        if (readlink("/proc/self/exe", self, sizeof self - 1) <= 0)
            throw std::runtime_error("cannot find this program's own file");
        Side app{"app"}, bare{"bare"}, throughPicker{"main-thread"};
        for (long round = 0; round < rounds; ++round) {
            // Alternating which goes first spreads any drift of the machine over both.
            Side& first = round % 2 ? bare : app;
            Side& second = round % 2 ? app : bare;
            runSide(first, self, photo.path, picks);
            runSide(second, self, photo.path, picks);
            runSide(throughPicker, self, photo.path, picks);
        }
        std::printf("a %ld x %ld JPEG from its file to a texture, %ld child processes a side, %ld picks each\n", width,
                    height, rounds, picks);
        reportRatio("first pick", app.firstPicks, bare.firstPicks, 1e3, "ms", timeGoal);
        reportRatio("later picks", app.laterPicks, bare.laterPicks, 1e3, "ms", timeGoal);
        const double memoryGoalHere = width * height >= largePhotoPixels ? largePhotoMemoryGoal : memoryGoal;
        reportRatio("peak memory of the first pick", app.peaks, bare.peaks, 1.0 / (1 << 20), "MiB", memoryGoalHere);
        std::printf("through the picker: opened, decoded and drawn ahead on a worker, then setCubeTexture\n");
        reportRatio("first pick", throughPicker.firstPicks, bare.firstPicks, 1e3, "ms", timeGoal);
        reportRatio("later picks", throughPicker.laterPicks, bare.laterPicks, 1e3, "ms", timeGoal);
        reportRatio("peak memory of the first pick", throughPicker.peaks, bare.peaks, 1.0 / (1 << 20), "MiB",
                    memoryGoalHere);
        std::printf("  of which the main thread's part (setCubeTexture)\n    %s\n",
                    bench::describe(bench::summarize(throughPicker.mainThreadPicks), 1e3, "ms").c_str());
        if (thumbnails > 0) {
            compareThumbnail(photo.path, "with the camera's EXIF thumbnail", thumbnails, true);
            compareThumbnail(withoutThumbnail.path, "without one (scaled decoding)", thumbnails, false);
            compareStretch(photo.path, thumbnails);
            compareColourConversion(withoutThumbnail.path, thumbnails);
        }
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "bench_texture: %s\n", failure.what());
        return 1;
    }
    return 0;
}
