/*
 * Derives a tick count from the host clock by dividing its nanoseconds by the current timebase,
 * which starts at 1/1 and is shared by the whole process.
 */
#include "mach/mach_time.h"

#include "backend/Clock.h"

namespace {
mach_timebase_info_data_t& currentTimebase()
{
    static mach_timebase_info_data_t timebase{1, 1};
    return timebase;
}
}

kern_return_t mach_timebase_info(mach_timebase_info_t info)
{
    *info = currentTimebase();
    return KERN_SUCCESS;
}

std::uint64_t mach_absolute_time()
{
    const mach_timebase_info_data_t& timebase = currentTimebase();
    const std::uint64_t nanoseconds = backend::clock().now();
    if (timebase.numer == timebase.denom)
        return nanoseconds;
    // ticks = nanoseconds * denom / numer, without overflowing 64 bits.
    const std::uint64_t whole = nanoseconds / timebase.numer;
    // The remainder is below numer, so its product with denom fits 64 bits. At 125/3, 1050 ns
    // gives 8 * 3 + 50 * 3 / 125 = 25 ticks.
    const std::uint64_t rest = nanoseconds % timebase.numer;
    return whole * timebase.denom + rest * timebase.denom / timebase.numer;
}

namespace mach {
void setTimebase(std::uint32_t numer, std::uint32_t denom)
{
    if (numer == 0 || denom == 0)
        return;
    currentTimebase() = {numer, denom};
}
}
