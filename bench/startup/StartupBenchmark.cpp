// Start-up to the first presented frame, headless: the program against the
// bare EGL start-up, each run many times, interleaved, whole processes timed
// from spawn to exit.

#include "CommandLine.h"
#include "ProcessTiming.h"
#include "Statistics.h"

#include <cstdio>
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// The virtual clock jumps to each timer: the run ends right after the first
// frame, due at 1/60 s, is drawn, presented and composed.
constexpr const char* untilFirstFrame = "0.0167";
constexpr double goal = 1.5;

struct Contender {
    std::string name;
    std::vector<std::string> command;
    std::vector<double> wallSeconds;
    std::vector<double> cpuSeconds;
};

void runOnce(Contender& contender, bool keep)
{
    const bench::ProcessTiming timing = bench::timeSuccessfulProcess(contender.name, contender.command);
    if (!keep)
        return;
    contender.wallSeconds.push_back(timing.wallSeconds);
    contender.cpuSeconds.push_back(timing.cpuSeconds);
}

void report(const Contender& contender)
{
    std::printf("  %-22s wall %s\n", contender.name.c_str(),
                bench::describe(bench::summarize(contender.wallSeconds), 1e3, "ms").c_str());
    std::printf("  %-22s cpu  %s\n", "", bench::describe(bench::summarize(contender.cpuSeconds), 1e3, "ms").c_str());
}

}

int main(int argc, char* argv[])
{
    try {
        const bench::CommandLine options(argc, argv, {"runs", "warmup", "program", "minimal"});
        const long runs = options.integer("runs", 30);
        const long warmup = options.integer("warmup", 3);
        if (runs < 1)
            throw std::invalid_argument("--runs takes 1 or more");
        Contender program{"pelorin",
                          {options.text("program", PELORIN_PROGRAM), "--headless", "--run-for", untilFirstFrame},
                          {},
                          {}};
        Contender minimal{"bare EGL + FBO", {options.text("minimal", MINIMAL_STARTUP_PROGRAM)}, {}, {}};

        for (long i = 0; i < warmup; ++i) {
            runOnce(program, false);
            runOnce(minimal, false);
        }
        // Alternating which goes first spreads any drift of the machine evenly.
        for (long i = 0; i < runs; ++i) {
            Contender& first = i % 2 == 0 ? program : minimal;
            Contender& second = i % 2 == 0 ? minimal : program;
            runOnce(first, true);
            runOnce(second, true);
        }

        std::printf("start-up to the first presented frame, headless: %ld runs each, interleaved, after %ld warm-up\n",
                    runs, warmup);
        std::printf("  (median, interquartile range, range)\n");
        report(program);
        report(minimal);
        const double ratio = bench::summarize(program.wallSeconds).median / bench::summarize(minimal.wallSeconds).median;
        std::printf("  ratio of medians: %.2fx (goal: at most %.2fx) %s\n", ratio, goal,
                    ratio <= goal ? "met" : "NOT met");
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "bench_startup: %s\n", failure.what());
        return 1;
    }
    return 0;
}
