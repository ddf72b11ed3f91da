/*
 * Drives the translation of mouse presses, drags and releases into touches, and compares the phase
 * and fingers of each result. A plain press makes one finger; a pinch press adds a second one
 * opposite the first until the release.
 */
#include "backend/sdl/MouseFingers.h"

#include <gtest/gtest.h>

namespace {

using backend::MouseFingers;
using backend::TouchPhase;

struct Finger {
    std::int64_t id;
    float x, y;
    bool operator==(const Finger&) const = default;
};

// A function that returns a value cannot use ASSERT, so a missing input is recorded as a failure
// and gives no fingers, which avoids reading an empty optional.
std::vector<Finger> fingersOf(const std::optional<backend::TouchInput>& input, TouchPhase phase)
{
    EXPECT_TRUE(input);
    if (!input)
        return {};
    EXPECT_EQ(input->phase, phase);
    std::vector<Finger> fingers;
    for (const backend::TouchPoint& touch : input->touches)
        fingers.push_back({touch.finger, touch.x, touch.y});
    return fingers;
}

constexpr std::int64_t pointer = MouseFingers::pointerFinger;
constexpr std::int64_t mirrored = MouseFingers::mirroredFinger;

TEST(MouseFingers, ADragIsOneFinger)
{
    MouseFingers mouse(320, 480);
    EXPECT_FALSE(mouse.drag(5, 5));   // no button: no finger
    EXPECT_EQ(fingersOf(mouse.press(10, 20, false), TouchPhase::began), (std::vector<Finger>{{pointer, 10, 20}}));
    EXPECT_FALSE(mouse.press(11, 21, false));   // already down
    EXPECT_EQ(fingersOf(mouse.drag(30, 40), TouchPhase::moved), (std::vector<Finger>{{pointer, 30, 40}}));
    // The release lies outside the 320 by 480 area and is passed on unclamped.
    EXPECT_EQ(fingersOf(mouse.release(-3, 500), TouchPhase::ended), (std::vector<Finger>{{pointer, -3, 500}}));
    EXPECT_FALSE(mouse.release(0, 0));
}

TEST(MouseFingers, APinchMirrorsTheSecondFingerThroughTheCentreUntilItLifts)
{
    // The mirrored finger is the size minus the pointer: 320 - 100 = 220 and 480 - 150 = 330.
    MouseFingers mouse(320, 480);
    EXPECT_EQ(fingersOf(mouse.press(100, 150, true), TouchPhase::began),
              (std::vector<Finger>{{pointer, 100, 150}, {mirrored, 220, 330}}));
    EXPECT_EQ(fingersOf(mouse.drag(140, 200), TouchPhase::moved),
              (std::vector<Finger>{{pointer, 140, 200}, {mirrored, 180, 280}}));
    EXPECT_EQ(fingersOf(mouse.release(150, 210), TouchPhase::ended),
              (std::vector<Finger>{{pointer, 150, 210}, {mirrored, 170, 270}}));
    // The pinch ended with the release, so this plain press has one finger again.
    EXPECT_EQ(fingersOf(mouse.press(1, 2, false), TouchPhase::began), (std::vector<Finger>{{pointer, 1, 2}}));
}

}
