/*
 * Measures time as the difference between the clock's present tick count and the one init or start
 * last saved in t0. The timebase that turns ticks into seconds is filled by the first init.
 */
#include "MachTimer.h"

mach_timebase_info_data_t MachTimer::timebase{};

void MachTimer::initialize()
{
    mach_timebase_info(&timebase);
}

bool MachTimer::init()
{
    static const bool classInitialised = (initialize(), true);
    (void)classInitialised;
    if (!NSObject::init())
        return false;
    t0 = mach_absolute_time();
    return true;
}

void MachTimer::start()
{
    t0 = mach_absolute_time();
}

float MachTimer::elapsedSeconds()
{
    const std::uint64_t now = mach_absolute_time();
    const std::uint64_t ticks = now - t0;
    return secondsForTicks(ticks);
}

float MachTimer::secondsForTicks(std::uint64_t ticks)
{
    const float tickCount = static_cast<float>(ticks);
    const float numer = static_cast<float>(timebase.numer);
    const float denom = static_cast<float>(timebase.denom);
    // A timebase of 125/3 makes 24,000,000 ticks 1,000,000,000 nanoseconds, so 1 second.
    return ((tickCount * numer) / denom) / 1000000000.0f;
}
