// Start-up to the first presented frame, headless: the program against the
// bare EGL start-up that draws and reads back one frame of a cube, each run
// many times, interleaved, whole processes timed from spawn to exit; then
// what each starts and loads.

#include "CommandLine.h"
#include "ProcessComparison.h"

#include <cstdio>
#include <exception>

int main(int argc, char* argv[])
{
    try {
        const bench::CommandLine options(argc, argv, {"runs", "warmup", "program", "bare"});
        // The virtual clock jumps to each timer: the run ends right after the
        // first frame, due at 1/60 s, is drawn and presented.
        bench::compareProcesses({"start-up to the first presented frame, headless",
                                 "pelorin",
                                 {options.text("program", PELORIN_PROGRAM), "--headless", "--run-for", "0.0167"},
                                 "bare EGL, one frame",
                                 {options.text("bare", BARE_FRAMES_PROGRAM), "--frames", "1"},
                                 options.integer("runs", 30),
                                 options.integer("warmup", 3),
                                 1.2,
                                 CENSUS_LIBRARY});
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "bench_startup: %s\n", failure.what());
        return 1;
    }
    return 0;
}
