#include "EGLViewProbe.h"
#include "HeadlessHost.h"
#include "LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

// One tick of the model: the elapsed time since the spin was set, the spin and
// the rotation before it, and the rotation it must leave, all bit for bit.
struct Tick {
    const char* name;
    std::uint64_t elapsedNanoseconds;
    CGPoint spin;
    CGPoint rotationBefore;
    CGPoint rotationAfter;
};

// A case of the table prints as its name.
void PrintTo(const Tick& c, std::ostream* os)
{
    *os << c.name;
}

class SpinModel : public testing::Test {
protected:
    void SetUp() override
    {
        view = EGLViewProbe::fromCoder(CGRectMake(0, 0, 8, 8));
        ASSERT_TRUE(view);
        constructed = host.clock().now();
    }

    HeadlessHost host;
    Ref<EGLViewProbe> view;
    backend::Nanoseconds constructed = 0;
};

class SpinModelTick : public SpinModel, public testing::WithParamInterface<Tick> {};

TEST_P(SpinModelTick, AdvancesAndWrapsTheRotationBitForBit)
{
    const Tick& tick = GetParam();
    view->currentSpinVector = tick.spin;
    view->currentSpinRotation = tick.rotationBefore;
    host.clock().set(constructed + tick.elapsedNanoseconds);
    view->updateView();
    EXPECT_EQ(view->currentSpinRotation.x, tick.rotationAfter.x);
    EXPECT_EQ(view->currentSpinRotation.y, tick.rotationAfter.y);
}

INSTANTIATE_TEST_SUITE_P(
    Ticks, SpinModelTick,
    testing::Values(
        // From the construction values, 1/60 s: below 360, so the factor is 1.
        Tick{"FirstTick", 16666667, {1.0f, 0.25f}, {0.0f, 0.0f}, {300.0f, 75.0f}},
        // Then at 1/30 s: length 463.8494 wraps to 103.84938.
        Tick{"SecondTick", 33333334, {1.0f, 0.25f}, {300.0f, 75.0f}, {100.748695f, 25.187174f}},
        // A length of exactly 360 (216, 288): the factor is 0.
        Tick{"ExactTurn", 16666667, {0.0f, 0.0f}, {216.0f, 288.0f}, {0.0f, 0.0f}},
        Tick{"ExactTurnsTwice", 16666667, {0.0f, 0.0f}, {432.0f, 576.0f}, {0.0f, 0.0f}},
        // Negative components keep their signs.
        Tick{"NegativeBelowATurn", 16666667, {0.0f, 0.0f}, {-300.0f, -75.0f}, {-300.0f, -75.0f}},
        Tick{"NegativeSecondTick", 33333334, {-1.0f, -0.25f}, {-300.0f, -75.0f}, {-100.748695f, -25.187174f}},
        // Guards: no clock tick since the spin was set adds nothing; (0, 0)
        // stays (0, 0).
        Tick{"NoTimeHasPassed", 0, {1.0f, 0.25f}, {300.0f, 75.0f}, {300.0f, 75.0f}},
        Tick{"NoSpinAndNoTime", 0, {0.0f, 0.0f}, {0.0f, 0.0f}, {0.0f, 0.0f}},
        Tick{"ZeroLength", 16666667, {0.0f, 0.0f}, {0.0f, 0.0f}, {0.0f, 0.0f}}),
    [](const testing::TestParamInfo<Tick>& info) { return info.param.name; });

TEST_F(SpinModel, TheFirstTicksFromConstructionReadTheClockAsExpected)
{
    host.clock().set(constructed + 16666667);
    EXPECT_EQ(view->degradingTimer->elapsedSeconds(), 0.016666668f);
    host.clock().set(constructed + 33333334);
    EXPECT_EQ(view->degradingTimer->elapsedSeconds(), 0.033333335f);
}

TEST_F(SpinModel, ALengthPastTheThirtyTwoBitQuotientStillWraps)
{
    // 1e12 degrees: 1e12 / 360 is past 2^31; 1e12 = 2777777777 turns and 280 degrees.
    view->currentSpinVector = CGPointMake(0.0f, 0.0f);
    view->currentSpinRotation = CGPointMake(1e12f, 0.0f);
    host.clock().set(constructed + 16666667);
    view->updateView();
    const double expected = std::fmod(static_cast<double>(1e12f), 360.0);
    EXPECT_NEAR(view->currentSpinRotation.x, expected, 1e-3);
    EXPECT_EQ(view->currentSpinRotation.y, 0.0f);
}

TEST_F(SpinModel, ASpinPastTheLargestFloatAddsNothing)
{
    view->currentSpinVector = CGPointMake(3e38f, -3e38f);
    view->currentSpinRotation = CGPointMake(10.0f, 20.0f);
    host.clock().set(constructed + 1);   // one nanosecond: the increment overflows
    view->updateView();
    EXPECT_EQ(view->currentSpinRotation.x, 10.0f);
    EXPECT_EQ(view->currentSpinRotation.y, 20.0f);
}

TEST_F(SpinModel, ANewSpinLeavesTheRotationAndRestartsTheDecay)
{
    view->currentSpinRotation = CGPointMake(12.0f, 34.0f);
    host.advance(2000000000);
    {
        LogCapture log;
        view->setCurrentSpinVector(CGPointMake(0.4f, -0.12f));
        EXPECT_EQ(log.messages(), std::vector<std::string>{"0.400000 new spin vector = "});
    }
    EXPECT_EQ(view->currentSpinRotation.x, 12.0f);
    EXPECT_EQ(view->currentSpinRotation.y, 34.0f);
    EXPECT_EQ(view->currentSpinVector.x, 0.4f);
    EXPECT_EQ(view->currentSpinVector.y, -0.12f);
    EXPECT_EQ(view->degradingTimer->elapsedSeconds(), 0.0f);
}

TEST_F(SpinModel, TheZoomFactorIsStoredUnchanged)
{
    for (float zoom : {0.0f, -2.5f, 1e30f, 0.5f}) {
        view->setZoomFactor(zoom);
        EXPECT_EQ(view->zoomFactor(), zoom);
    }
}

// An hour of ticks at 60 a second, with new spins at random moments, some in
// the same clock tick as the next update.
TEST_F(SpinModel, AnHourOfTicksKeepsTheRotationFiniteAndBelowOneTurn)
{
    LogCapture quiet;
    std::mt19937 random(20261221);
    std::uniform_real_distribution<float> spin(-40.0f, 40.0f);
    std::uniform_int_distribution<int> chance(0, 99);
    const backend::Nanoseconds tick = 16666667;
    for (int i = 0; i < 60 * 60 * 60; ++i) {
        const int roll = chance(random);
        if (roll < 2)
            view->setCurrentSpinVector(CGPointMake(spin(random), spin(random)));
        if (roll != 0)
            host.advance(tick);   // roll 0: the spin and the update share a clock tick
        view->updateView();
        const CGPoint r = view->currentSpinRotation;
        ASSERT_TRUE(std::isfinite(r.x) && std::isfinite(r.y)) << "tick " << i;
        ASSERT_LT(std::hypot(r.x, r.y), 360.0) << "tick " << i;
    }
}

}
