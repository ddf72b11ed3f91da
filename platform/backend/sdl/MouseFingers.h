#pragma once
// The mouse as fingers: a left-button drag is one finger; begun with Alt held,
// it is a pinch of two fingers, the second mirrored through the centre of the
// window, coming down, moving and lifting together with the first.

#include "backend/Backend.h"

#include <optional>

namespace backend {

class MouseFingers {
public:
    // Fingers of the mouse have ids of their own, below those of a touchscreen.
    static constexpr std::int64_t pointerFinger = -1;
    static constexpr std::int64_t mirroredFinger = -2;

    // The window's size in points.
    MouseFingers(float width, float height) : width_(width), height_(height) {}

    bool isDown() const { return down_; }

    // The input for each step of a drag, or none when the step changes nothing.
    std::optional<TouchInput> press(float x, float y, bool pinch);
    std::optional<TouchInput> drag(float x, float y);
    std::optional<TouchInput> release(float x, float y);

private:
    TouchInput fingersAt(TouchPhase phase, float x, float y) const;

    float width_;
    float height_;
    bool down_ = false;
    bool pinch_ = false;
};

}
