#pragma once
// CPU time so far, in seconds: of the whole process (its worker threads'
// share counted), or of the calling thread alone.

#include <time.h>

namespace bench {

inline double secondsOfClock(clockid_t clock)
{
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

inline double processCPUSeconds()
{
    return secondsOfClock(CLOCK_PROCESS_CPUTIME_ID);
}

inline double threadCPUSeconds()
{
    return secondsOfClock(CLOCK_THREAD_CPUTIME_ID);
}

}
