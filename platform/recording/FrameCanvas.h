#pragma once
// The image that the frames of an animation so far leave on its canvas, for
// encoders that write each frame as the rectangle that changed.

#include "backend/Backend.h"

#include <cstdint>
#include <vector>

namespace recording {

struct Rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool empty() const { return width <= 0 || height <= 0; }
};

class FrameCanvas {
public:
    // A canvas of that size, black and clear.
    void reset(int width, int height);
    // The smallest rectangle outside which the frame shows what the canvas
    // does; empty when it shows the same. The frame has the canvas's size.
    Rect changedBy(const backend::ScreenImage& frame) const;
    // Copies the frame's pixels in the rectangle onto the canvas.
    void take(const backend::ScreenImage& frame, const Rect& rect);
    // The same, each pixel made opaque, and into `changes` (the rectangle's
    // rows, packed) those that differ from the canvas, and clear ones (0)
    // for those that do not.
    void takeChanges(const backend::ScreenImage& frame, const Rect& rect, std::vector<std::uint32_t>& changes);

    int width() const { return width_; }
    int height() const { return height_; }
    bool empty() const { return pixels_.empty(); }
    std::uint32_t pixel(int x, int y) const { return pixels_[index(x, y)]; }
    const std::uint32_t* row(int y) const { return &pixels_[index(0, y)]; }

private:
    std::size_t index(int x, int y) const
    {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x);
    }

    std::vector<std::uint32_t> pixels_;
    int width_ = 0;
    int height_ = 0;
};

}
