/*
 * Checks that a timer turns clock ticks into seconds, using a simulated clock and a timebase that
 * the tests can change. A timebase of numer/denom gives the nanoseconds in one tick, and the clock
 * is moved by hand, so the readings can be compared exactly.
 */
#include "MachTimer.h"

#include "HeadlessHost.h"

#include <gtest/gtest.h>

namespace {

class MachTimerTest : public testing::Test {
protected:
    void useTimebase(std::uint32_t numer, std::uint32_t denom)
    {
        // The timebase is set first so that initialize sees the new ratio.
        mach::setTimebase(numer, denom);
        MachTimer::initialize();
    }
    // The timebase outlasts a single test, so each one puts back 1/1 for those that follow.
    void TearDown() override { useTimebase(1, 1); }

    // Moves the clock on by that many ticks of the current timebase.
    void passTicks(std::uint64_t ticks)
    {
        mach_timebase_info_data_t timebase{};
        mach_timebase_info(&timebase);
        // The host counts in nanoseconds. Multiplying before dividing keeps the fraction: 24000000
        // ticks of 125/3 are 1000000000 ns, one second, whereas 125/3 alone would round down to
        // 41.
        host.advance(ticks * timebase.numer / timebase.denom);
    }

    HeadlessHost host;
};

struct Reading {
    std::uint32_t numer;
    std::uint32_t denom;
    std::uint64_t ticks;
    float seconds;
};

void PrintTo(const Reading& r, std::ostream* os)
{
    *os << r.ticks << " ticks of " << r.numer << "/" << r.denom;
}

class MachTimerReading : public MachTimerTest, public testing::WithParamInterface<Reading> {};

TEST_P(MachTimerReading, TurnsTicksIntoSecondsInSinglePrecision)
{
    const Reading& reading = GetParam();
    useTimebase(reading.numer, reading.denom);
    Ref<MachTimer> timer = make<MachTimer>(&MachTimer::init);
    timer->start();
    passTicks(reading.ticks);
    EXPECT_EQ(timer->elapsedSeconds(), reading.seconds);
}

INSTANTIATE_TEST_SUITE_P(Timebases, MachTimerReading,
                         testing::Values(Reading{1, 1, 16666667, 0.016666668f},
                                         Reading{125, 3, 24000000, 1.0f},
                                         Reading{1, 1, 0, 0.0f}));

TEST_F(MachTimerTest, ATimerNeverStartedReadsTheTimeSinceItsCreation)
{
    // If creation did not note the time, the reading would be 5.25.
    host.clock().set(5000000000u);
    Ref<MachTimer> timer = make<MachTimer>(&MachTimer::init);
    host.advance(250000000);
    EXPECT_EQ(timer->elapsedSeconds(), 0.25f);
}

TEST_F(MachTimerTest, ReadingDoesNotRestartAndStartDoes)
{
    Ref<MachTimer> timer = make<MachTimer>(&MachTimer::init);
    host.advance(100000000);
    const float first = timer->elapsedSeconds();
    host.advance(100000000);
    const float second = timer->elapsedSeconds();
    EXPECT_EQ(first, 0.1f);
    // Had the first reading restarted the timer, this would be 0.1 again.
    EXPECT_EQ(second, 0.2f);
    timer->start();
    EXPECT_EQ(timer->elapsedSeconds(), 0.0f);
    host.advance(50000000);
    EXPECT_EQ(timer->elapsedSeconds(), 0.05f);
}

}
