#pragma once
// The frame an animation encoder has encoded last, held back until the next
// frame's start (or the recording's end) tells how long it shows.

#include "recording/AnimationEncoder.h"
#include "recording/FrameCanvas.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace recording {

struct HeldFrame {
    std::vector<std::uint8_t> data;   // as the format encodes it
    Rect rect;
    std::uint8_t blend = 0;           // how it goes over the frame before, where the format says so
    Milliseconds start = 0;
    bool held = false;

    // Writes its showing until `until`: the frame itself, for as long as one
    // frame can say (`longest`), then as many frames of one unchanged pixel
    // as the rest takes. False, and the frame still held, as soon as a write
    // fails.
    bool writeShowing(Milliseconds until, Milliseconds longest, const std::function<bool(Milliseconds)>& writeFrame,
                      const std::function<bool(Milliseconds)>& writeUnchanged);
};

}
