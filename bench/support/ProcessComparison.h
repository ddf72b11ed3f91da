#pragma once
// Two programs run many times each as whole processes, interleaved, timed
// from the spawn to the exit; the program's median held to a goal as a
// multiple of the baseline's.

#include <string>
#include <vector>

namespace bench {

struct ProcessComparison {
    std::string title;   // what is compared, the first line of the report
    std::string programName;
    std::vector<std::string> program;
    std::string baselineName;
    std::vector<std::string> baseline;
    long runs = 10;
    long warmup = 1;
    double goal = 1.0;
    // When set, the census library (ProcessCensus.h): after the timed runs,
    // one more of each, untimed, counts the threads it starts and the shared
    // objects it loads.
    std::string censusLibrary{};
};

// Runs both, prints the report (wall and CPU time of each, the ratio of the
// medians against the goal, and the census if asked for) and returns that
// ratio. Throws when a run fails.
double compareProcesses(const ProcessComparison& comparison);

}
