/*
 * Times two commands as whole processes by turns and prints how their medians compare.
 * compareProcesses() sends each run through runOnce(), which adds to that side's samples; report()
 * and the ratios then summarize them. Warm-up runs go the same way but leave no samples. The
 * optional census comes last, so its preloaded library touches none of the timed runs.
 */
#include "ProcessComparison.h"

#include "ProcessCensus.h"
#include "ProcessTiming.h"
#include "Statistics.h"

#include <cstdio>
#include <stdexcept>

namespace bench {

namespace {

// Refers to the strings of the ProcessComparison, which has to outlive it. The two sample lists
// grow together, by one entry each for a kept run.
struct Contender {
    const std::string& name;
    const std::vector<std::string>& command;
    std::vector<double> wallSeconds{};
    std::vector<double> cpuSeconds{};
};

void runOnce(Contender& contender, bool keep)
{
    const ProcessTiming timing = timeSuccessfulProcess(contender.name, contender.command);
    if (!keep)
        return;
    contender.wallSeconds.push_back(timing.wallSeconds);
    contender.cpuSeconds.push_back(timing.cpuSeconds);
}

void report(const Contender& contender)
{
    // Samples are in seconds; the scale of 1e3 turns 0.0123 into 12.3 ms.
    std::printf("  %-22s wall %s\n", contender.name.c_str(),
                describe(summarize(contender.wallSeconds), 1e3, "ms").c_str());
    std::printf("  %-22s cpu  %s\n", "", describe(summarize(contender.cpuSeconds), 1e3, "ms").c_str());
}

void reportCensus(const ProcessComparison& comparison)
{
    const ProcessCensus program = takeCensus(comparison.programName, comparison.program, comparison.censusLibrary);
    const ProcessCensus baseline =
        takeCensus(comparison.baselineName, comparison.baseline, comparison.censusLibrary);
    std::printf("  census of one more run each:\n");
    for (const auto& [name, census] : {std::pair{&comparison.programName, &program},
                                       std::pair{&comparison.baselineName, &baseline}})
        std::printf("  %-22s %ld threads started, %llu shared objects loaded\n", name->c_str(),
                    census->threadsStarted, census->objectsLoaded);
    std::string only;
    for (const std::string& object : objectsOnlyIn(program, baseline))
        only += " " + object;
    std::printf("  loaded at the end by %s alone:%s\n", comparison.programName.c_str(),
                only.empty() ? " none" : only.c_str());
}

}

double compareProcesses(const ProcessComparison& comparison)
{
    // Without a kept run there would be no samples to take a median of.
    if (comparison.runs < 1)
        throw std::invalid_argument("--runs takes 1 or more");
    Contender program{comparison.programName, comparison.program};
    Contender baseline{comparison.baselineName, comparison.baseline};
    for (long i = 0; i < comparison.warmup; ++i) {
        runOnce(program, false);
        runOnce(baseline, false);
    }
    // Alternating which goes first spreads any drift of the machine evenly.
    for (long i = 0; i < comparison.runs; ++i) {
        // Run 0 starts with the program, run 1 with the baseline; an odd count gives the program
        // one more first turn.
        Contender& first = i % 2 == 0 ? program : baseline;
        Contender& second = i % 2 == 0 ? baseline : program;
        runOnce(first, true);
        runOnce(second, true);
    }

    std::printf("%s: %ld runs each, interleaved, after %ld warm-up\n", comparison.title.c_str(), comparison.runs,
                comparison.warmup);
    std::printf("  (median, interquartile range, range)\n");
    report(program);
    report(baseline);
    // Medians of 120 ms and 100 ms give 1.200: met with a goal of 1.25, not with 1.10. The goal is
    // held against wall time alone, and a miss is printed and returned, not thrown.
    const double ratio = summarize(program.wallSeconds).median / summarize(baseline.wallSeconds).median;
    const double cpuRatio = summarize(program.cpuSeconds).median / summarize(baseline.cpuSeconds).median;
    std::printf("  ratio of medians: wall %.3fx (goal: at most %.2fx) %s; cpu %.3fx\n", ratio, comparison.goal,
                ratio <= comparison.goal ? "met" : "NOT met", cpuRatio);
    if (!comparison.censusLibrary.empty())
        reportCensus(comparison);
    return ratio;
}

}
