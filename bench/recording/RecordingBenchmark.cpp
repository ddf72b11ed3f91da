// What recording costs: a scripted headless minute, whole processes timed
// from spawn to exit, plain and recording to animated WebP and to animated
// PNG, interleaved; and the peak memory each takes.

#include "CommandLine.h"
#include "ProcessTiming.h"
#include "Statistics.h"

#include <unistd.h>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr double goal = 1.5;
// 320 x 480 pixels of 4 bytes make 600 KB, the unit in which report expresses added memory.
constexpr double frameKilobytes = 320.0 * 480.0 * 4.0 / 1024.0;   // one composed screen

// One way to run the program, with its measurements. The three vectors grow together, one entry
// for each kept run, while outputBytes holds only the size from the latest run.
struct Contender {
    std::string name;
    std::vector<std::string> command;
    std::string output;   // the recording, removed after each run
    std::vector<double> wallSeconds;
    std::vector<double> cpuSeconds;
    std::vector<double> peakKilobytes;
    std::uintmax_t outputBytes = 0;
};

// Runs the contender's command once. The recording is measured and removed even when keep is
// false, so a warm-up leaves no file behind for the next run; only the timings are dropped.
void runOnce(Contender& contender, bool keep)
{
    const bench::ProcessTiming timing = bench::timeSuccessfulProcess(contender.name, contender.command);
    // The plain contender records nothing and has no file to measure. For the others file_size
    // throws if the recording is missing, which ends the benchmark.
    if (!contender.output.empty()) {
        contender.outputBytes = std::filesystem::file_size(contender.output);
        std::filesystem::remove(contender.output);
    }
    if (!keep)
        return;
    contender.wallSeconds.push_back(timing.wallSeconds);
    contender.cpuSeconds.push_back(timing.cpuSeconds);
    contender.peakKilobytes.push_back(static_cast<double>(timing.peakResidentKilobytes));
}

// Prints one contender's figures and, unless it is the plain one, how it compares with plain.
void report(const Contender& contender, const Contender& plain)
{
    const bench::Summary wall = bench::summarize(contender.wallSeconds);
    const bench::Summary cpu = bench::summarize(contender.cpuSeconds);
    const bench::Summary peak = bench::summarize(contender.peakKilobytes);
    std::printf("  %-14s wall %s\n", contender.name.c_str(), bench::describe(wall, 1.0, "s").c_str());
    std::printf("  %-14s cpu  %s\n", "", bench::describe(cpu, 1.0, "s").c_str());
    std::printf("  %-14s peak resident memory %.1f MB", "", peak.median / 1024.0);
    // Told apart by address, not by name, so the caller must pass the very element it also passes
    // as plain; a copy would be compared with itself.
    if (&contender != &plain) {
        const double wallRatio = wall.median / bench::summarize(plain.wallSeconds).median;
        const double cpuRatio = cpu.median / bench::summarize(plain.cpuSeconds).median;
        // A difference of medians, in KB: 1200 more prints as 1.2 MB and 2.0 screens. It is
        // negative if the recording run peaked lower.
        const double added = peak.median - bench::summarize(plain.peakKilobytes).median;
        std::printf(", %.1f MB (%.1f screens) more than the plain run; file %.0f KB\n", added / 1024.0,
                    added / frameKilobytes, static_cast<double>(contender.outputBytes) / 1024.0);
        // Wall and CPU time must both keep to the goal: 1.4x wall with 1.6x cpu is NOT met. The
        // result is only printed and leaves the exit status alone.
        std::printf("  %-14s against the plain run: wall %.2fx, cpu %.2fx (goal: at most %.2fx) %s\n", "", wallRatio,
                    cpuRatio, goal, wallRatio <= goal && cpuRatio <= goal ? "met" : "NOT met");
    } else {
        std::printf("\n");
    }
}

}

int main(int argc, char* argv[])
{
    try {
        const bench::CommandLine options(argc, argv, {"runs", "warmup", "program", "script"});
        const long runs = options.integer("runs", 5);
        // With 0 the warm-up loop does not run, and the first kept round starts cold.
        const long warmup = options.integer("warmup", 1);
        if (runs < 1)
            throw std::invalid_argument("--runs takes 1 or more");
        const std::string program = options.text("program", PELORIN_PROGRAM);
        const std::string script = options.text("script", MINUTE_SCRIPT);
        // The process id keeps the recordings of two benchmarks running at once apart.
        const std::string stem =
            (std::filesystem::temp_directory_path() / ("pelorin-bench-" + std::to_string(getpid()))).string();
        const std::vector<std::string> plainRun{program, "--headless", "--script", script};
        // Starts from the plain command and adds only --record and its path, so that any
        // difference measured comes from recording.
        auto recording = [&](const std::string& name, const std::string& extension) {
            Contender contender{name, plainRun, stem + extension, {}, {}, {}, 0};
            contender.command.insert(contender.command.end(), {"--record", contender.output});
            return contender;
        };
        // Plain must stay first, since the report takes front() as its baseline. The order also
        // sets the rotation: round 0 runs plain, WebP, PNG; round 1 WebP, PNG, plain; round 2 PNG,
        // plain, WebP.
        std::vector<Contender> contenders{Contender{"plain", plainRun, "", {}, {}, {}, 0},
                                          recording("--record .webp", ".webp"), recording("--record .png", ".png")};

        for (long i = 0; i < warmup; ++i)
            for (Contender& contender : contenders)
                runOnce(contender, false);
        // Each round starts with another contender, to spread the machine's drift.
        for (long i = 0; i < runs; ++i)
            for (std::size_t k = 0; k < contenders.size(); ++k)
                runOnce(contenders[(k + static_cast<std::size_t>(i)) % contenders.size()], true);

        std::printf("a scripted headless minute (%s): %ld runs each, interleaved, after %ld warm-up\n",
                    script.c_str(), runs, warmup);
        std::printf("  (median, interquartile range, range)\n");
        // By reference, because report recognises the plain contender by its address.
        for (const Contender& contender : contenders)
            report(contender, contenders.front());
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "bench_recording: %s\n", failure.what());
        return 1;
    }
    return 0;
}
