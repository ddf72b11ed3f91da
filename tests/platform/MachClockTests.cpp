/*
 * Checks that the tick counter follows the host's clock, scaled by the current timebase, and that
 * the timebase reads back as it was set. Each case sets its own timebase and clock before reading,
 * so cases do not depend on their order.
 */
#include "mach/mach_time.h"

#include "HeadlessHost.h"

#include <gtest/gtest.h>

namespace {

// The expected ticks are nanoseconds * denom / numer: at 125/3, 1000000000 * 3 / 125 gives
// 24000000.
struct TimebaseCase {
    std::uint32_t numer;
    std::uint32_t denom;
    backend::Nanoseconds nanoseconds;
    std::uint64_t ticks;
};

void PrintTo(const TimebaseCase& c, std::ostream* os)
{
    *os << c.numer << "/" << c.denom << " at " << c.nanoseconds << " ns";
}

class MachClock : public testing::TestWithParam<TimebaseCase> {
protected:
    HeadlessHost host;
};

TEST_P(MachClock, TicksFollowTheHostClockThroughTheTimebase)
{
    const TimebaseCase& c = GetParam();
    mach::setTimebase(c.numer, c.denom);
    host.clock().set(c.nanoseconds);
    EXPECT_EQ(mach_absolute_time(), c.ticks);
    mach_timebase_info_data_t timebase{};
    EXPECT_EQ(mach_timebase_info(&timebase), KERN_SUCCESS);
    EXPECT_EQ(timebase.numer, c.numer);
    EXPECT_EQ(timebase.denom, c.denom);
}

// The third case yields 18000000000000000000, which fits in 64 bits only when unsigned; the last
// divides the largest 64-bit value by 3 exactly.
INSTANTIATE_TEST_SUITE_P(Timebases, MachClock,
                         testing::Values(TimebaseCase{1, 1, 16666667, 16666667},
                                         TimebaseCase{125, 3, 1000000000, 24000000},
                                         // Near the end of 64 bits: no overflow on the way.
                                         TimebaseCase{1, 3, 6000000000000000000u, 18000000000000000000u},
                                         TimebaseCase{3, 1, 18446744073709551615u, 6148914691236517205u}));

}
