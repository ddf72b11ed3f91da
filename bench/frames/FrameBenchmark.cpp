// Frames of the cube at 320 x 480 on llvmpipe, headless: the application's
// EGLView::updateView (with and without the display pass) against the bare
// OpenGL ES calls of the same frame, in one process, interleaved in rounds.
// Then the heap allocations each makes on the main thread per frame.

#include "AllocationCounter.h"
#include "AppFrameLoop.h"
#include "BareFrameLoop.h"
#include "CommandLine.h"
#include "Statistics.h"
#include "Stopwatch.h"

#include <cstdio>
#include <exception>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr GLsizei width = 320;
constexpr GLsizei height = 480;
constexpr double goal = 1.10;

struct Contender {
    std::string name;
    std::function<void()> prepare;   // before its frames, untimed
    std::function<void()> frame;
    bool heldToGoal = false;   // the goal is for whole frames; the view's own is shown beside them
    std::vector<double> roundSecondsPerFrame{};
    std::vector<double> frameSeconds{};
    double totalSeconds = 0;
    long totalFrames = 0;

    double secondsPerFrame() const { return totalSeconds / static_cast<double>(totalFrames); }
};

void runFrames(Contender& contender, long frames)
{
    contender.prepare();
    for (long i = 0; i < frames; ++i)
        contender.frame();
}

void runRound(Contender& contender, long warmupFrames, double seconds)
{
    runFrames(contender, warmupFrames);
    long frames = 0;
    const bench::Stopwatch round;
    bench::Stopwatch frame;
    double elapsed = 0;
    while (elapsed < seconds) {
        frame.restart();
        contender.frame();
        contender.frameSeconds.push_back(frame.elapsedSeconds());
        ++frames;
        elapsed = round.elapsedSeconds();
    }
    contender.roundSecondsPerFrame.push_back(elapsed / static_cast<double>(frames));
    contender.totalSeconds += elapsed;
    contender.totalFrames += frames;
}

void reportTiming(const Contender& contender, const Contender& baseline)
{
    const double perFrame = contender.secondsPerFrame();
    std::printf("  %-28s %.3f ms/frame  %6.0f fps", contender.name.c_str(), perFrame * 1e3, 1.0 / perFrame);
    if (&contender != &baseline) {
        const double ratio = perFrame / baseline.secondsPerFrame();
        std::printf("  ratio %.3fx", ratio);
        if (contender.heldToGoal)
            std::printf(" (goal: at most %.2fx) %s", goal, ratio <= goal ? "met" : "NOT met");
        // Rounds next to each other in time share the machine's state: their
        // ratios are steadier than the ratio of totals when the load changes.
        std::vector<double> roundRatios;
        for (std::size_t i = 0; i < contender.roundSecondsPerFrame.size(); ++i)
            roundRatios.push_back(contender.roundSecondsPerFrame[i] / baseline.roundSecondsPerFrame[i]);
        std::printf("\n    ratio per round: %s", bench::describe(bench::summarize(roundRatios), 1.0, "x").c_str());
    }
    std::printf("\n    per round: %s\n",
                bench::describe(bench::summarize(contender.roundSecondsPerFrame), 1e3, "ms").c_str());
    std::printf("    per frame: %s\n", bench::describe(bench::summarize(contender.frameSeconds), 1e3, "ms").c_str());
}

bench::AllocationCounts countAllocations(Contender& contender, long warmupFrames, long frames)
{
    runFrames(contender, warmupFrames);
    contender.prepare();
    const bench::AllocationCount count;
    for (long i = 0; i < frames; ++i)
        contender.frame();
    return count.counts();
}

void reportAllocations(const std::string& name, const bench::AllocationCounts& counts, long frames)
{
    const auto perFrame = [frames](std::uint64_t value) { return static_cast<double>(value) / static_cast<double>(frames); };
    std::printf("  %-28s %8.3f allocations  %10.1f bytes  %8.3f frees per frame\n", name.c_str(),
                perFrame(counts.allocations), perFrame(counts.bytes), perFrame(counts.frees));
}

long litPixels(const std::uint8_t* rgba, std::size_t pixels)
{
    long lit = 0;
    for (std::size_t i = 0; i < pixels; ++i)
        lit += (rgba[4 * i] | rgba[4 * i + 1] | rgba[4 * i + 2]) != 0;
    return lit;
}

}

int main(int argc, char* argv[])
{
    try {
        const bench::CommandLine options(argc, argv, {"rounds", "seconds", "warmup-frames", "allocation-frames"});
        const long rounds = options.integer("rounds", 10);
        const double seconds = options.number("seconds", 0.5);
        const long warmupFrames = options.integer("warmup-frames", 60);
        const long allocationFrames = options.integer("allocation-frames", 1000);
        if (rounds < 1 || allocationFrames < 1)
            throw std::invalid_argument("--rounds and --allocation-frames take 1 or more");

        // EGL does not count initialisations: the application's last context
        // terminates the display it shares with the bare loop, so the bare
        // loop is made first and goes last.
        bench::BareFrameLoop bare(width, height, EGLView::vertices, EGLView::elements);
        bench::AppFrameLoop app;

        std::vector<Contender> contenders;
        contenders.push_back({"bare OpenGL ES frame", [&] { bare.makeCurrent(); }, [&] { bare.frame(); }});
        contenders.push_back({"EGLView::updateView", [] {}, [&] { app.frame(); }});
        contenders.push_back({"headless: + display pass", [] {}, [&] { app.headlessFrame(); }, true});
        contenders.push_back({"shown: + compose, present", [] {}, [&] { app.shownFrame(); }, true});
        for (Contender& contender : contenders)
            contender.frameSeconds.reserve(static_cast<std::size_t>(rounds * seconds * 20000));

        // Alternating the order from round to round spreads any drift of the
        // machine (clock, cache, other load) evenly.
        for (long round = 0; round < rounds; ++round) {
            for (std::size_t i = 0; i < contenders.size(); ++i) {
                const std::size_t index = round % 2 == 0 ? i : contenders.size() - 1 - i;
                runRound(contenders[index], warmupFrames, seconds);
            }
        }

        std::printf("frames at %d x %d on llvmpipe, headless: %ld rounds of %.1f s each, interleaved\n", width, height,
                    rounds, seconds);
        std::printf("  (per round and per frame: median, interquartile range, range)\n");
        for (const Contender& contender : contenders)
            reportTiming(contender, contenders.front());

        std::printf("heap allocations on the main thread over %ld frames, after %ld warm-up frames\n", allocationFrames,
                    warmupFrames);
        std::vector<bench::AllocationCounts> allocations;
        for (Contender& contender : contenders) {
            allocations.push_back(countAllocations(contender, warmupFrames, allocationFrames));
            reportAllocations(contender.name, allocations.back(), allocationFrames);
        }
        for (std::size_t i = 1; i < contenders.size(); ++i) {
            const double added = (static_cast<double>(allocations[i].allocations) -
                                  static_cast<double>(allocations.front().allocations)) /
                                 static_cast<double>(allocationFrames);
            std::printf("  added by %-28s %+.3f allocations per frame\n", (contenders[i].name + ":").c_str(), added);
        }

        // Both really drew the cube: a frame that drew nothing would be fast too.
        const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
        std::printf("lit pixels in the last frame: bare %ld, application %ld (of %zu); screens composed %llu\n",
                    litPixels(bare.pixels().data(), pixels), litPixels(app.presented().pixels(), pixels), pixels,
                    static_cast<unsigned long long>(app.screensComposed()));
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "bench_frames: %s\n", failure.what());
        return 1;
    }
    return 0;
}
