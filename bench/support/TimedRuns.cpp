/*
 * Runs the work once untimed, then times each further run on a fresh stopwatch and summarizes the
 * samples.
 */
#include "TimedRuns.h"

#include "Stopwatch.h"

#include <vector>

namespace bench {

Summary timed(int runs, const std::function<void()>& work)
{
    work();   // warm up
    std::vector<double> samples;
    for (int i = 0; i < runs; ++i) {
        Stopwatch stopwatch;
        work();
        samples.push_back(stopwatch.elapsedSeconds());
    }
    return summarize(samples);
}

}
