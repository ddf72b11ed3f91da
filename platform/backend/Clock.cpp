/*
 * Supplies the current clock: the system's monotonic one unless a ClockScope has put another in
 * its place. Scopes nest and must end in reverse order, as each restores the clock it found.
 */
#include "backend/Clock.h"

#include <cerrno>
#include <cmath>
#include <ctime>

namespace backend {

namespace {
Clock*& installedClock()
{
    static MonotonicClock monotonic;
    static Clock* installed = &monotonic;
    return installed;
}
}

Nanoseconds MonotonicClock::now() const
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<Nanoseconds>(t.tv_sec) * 1000000000u + static_cast<Nanoseconds>(t.tv_nsec);
}

void MonotonicClock::sleepUntil(Nanoseconds deadline)
{
    timespec t{};
    t.tv_sec = static_cast<time_t>(deadline / 1000000000u);
    t.tv_nsec = static_cast<long>(deadline % 1000000000u);
    // The deadline is absolute, so sleeping again after a signal does not lengthen the wait.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &t, nullptr) == EINTR) {
    }
}

void VirtualClock::sleepUntil(Nanoseconds deadline)
{
    // Sleeping jumps straight to the deadline; a past one does not turn time back.
    if (deadline > now_)
        now_ = deadline;
}

Clock& clock()
{
    return *installedClock();
}

ClockScope::ClockScope(Clock& clock) : previous_(installedClock())
{
    installedClock() = &clock;
}

ClockScope::~ClockScope()
{
    installedClock() = previous_;
}

Nanoseconds toNanoseconds(double seconds)
{
    // Written as a negation so that NaN gives 0 too, like zero and negative values.
    if (!(seconds > 0.0))
        return 0;
    return static_cast<Nanoseconds>(std::llround(seconds * 1e9));
}

}
