#pragma once
// A screen's pixels copied into rows of their own, packed, kept from one
// frame to the next.

#include "backend/Backend.h"

#include <cstdint>
#include <vector>

namespace recording {

// The pixels of row `y` of the image.
const std::uint32_t* rowOf(const backend::ScreenImage& image, int y);

class FrameCopy {
public:
    void copy(const backend::ScreenImage& screen);
    backend::ScreenImage image() const { return backend::ScreenImage{pixels_.data(), width_, height_, width_ * 4}; }

private:
    std::vector<std::uint32_t> pixels_;
    int width_ = 0;
    int height_ = 0;
};

}
