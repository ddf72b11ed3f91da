// A minute of frames, headless, as whole processes: the program run for 60 s
// of virtual time (3600 frames of its update timer, each drawn, presented
// and passed through the run loop) against the bare loop that starts EGL and
// draws and reads back as many frames of a cube. Start-up and teardown count
// on both sides, as they do for whoever runs the program.

#include "CommandLine.h"
#include "ProcessComparison.h"

#include <cstdio>
#include <exception>
#include <string>

int main(int argc, char* argv[])
{
    try {
        const bench::CommandLine options(argc, argv, {"runs", "warmup", "seconds", "program", "bare"});
        const long seconds = options.integer("seconds", 60);
        bench::compareProcesses({"a minute of frames, headless, whole processes",
                                 "pelorin",
                                 {options.text("program", PELORIN_PROGRAM), "--headless", "--run-for",
                                  std::to_string(seconds)},
                                 "bare loop, same frames",
                                 {options.text("bare", BARE_FRAMES_PROGRAM), "--frames", std::to_string(seconds * 60)},
                                 options.integer("runs", 5),
                                 options.integer("warmup", 1),
                                 1.10});
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "bench_minute: %s\n", failure.what());
        return 1;
    }
    return 0;
}
