/*
 * Turns a press, its drags and its release into touch inputs; a second press during a drag, or a
 * move or release without one, gives none.
 */
#include "backend/sdl/MouseFingers.h"

namespace backend {

std::optional<TouchInput> MouseFingers::press(float x, float y, bool pinch)
{
    if (down_)
        return std::nullopt;
    down_ = true;
    // Fixed for the whole drag, so both fingers lift together.
    pinch_ = pinch;
    return fingersAt(TouchPhase::began, x, y);
}

std::optional<TouchInput> MouseFingers::drag(float x, float y)
{
    if (!down_)
        return std::nullopt;
    return fingersAt(TouchPhase::moved, x, y);
}

std::optional<TouchInput> MouseFingers::release(float x, float y)
{
    if (!down_)
        return std::nullopt;
    down_ = false;
    return fingersAt(TouchPhase::ended, x, y);
}

TouchInput MouseFingers::fingersAt(TouchPhase phase, float x, float y) const
{
    TouchInput input{phase, {{pointerFinger, x, y}}};
    // In a window of 400 by 300, a pointer at (100, 50) puts the second finger at (300, 250).
    if (pinch_)
        input.touches.push_back({mirroredFinger, width_ - x, height_ - y});
    return input;
}

}
