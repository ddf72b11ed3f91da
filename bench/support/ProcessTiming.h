#pragma once
// Runs a program to its end and times it from the spawn to the exit.

#include <string>
#include <vector>

namespace bench {

struct ProcessTiming {
    double wallSeconds = 0;
    double cpuSeconds = 0;   // user plus system, of the process and its threads
    long peakResidentKilobytes = 0;
    int exitStatus = -1;     // -1: did not exit normally
};

// Standard output and error go to /dev/null; throws when the spawn fails.
// `settings` ("NAME=value") are added to the environment the process gets.
ProcessTiming timeProcess(const std::vector<std::string>& command, const std::vector<std::string>& settings = {});
// The same, and throws with the command to run by hand when it does not exit 0.
ProcessTiming timeSuccessfulProcess(const std::string& name, const std::vector<std::string>& command,
                                    const std::vector<std::string>& settings = {});

}
