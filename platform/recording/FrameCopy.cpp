/*
 * Copies a screen into rows without gaps, whatever the distance between its own rows.
 */
#include "recording/FrameCopy.h"

#include <cstring>

namespace recording {

const std::uint32_t* rowOf(const backend::ScreenImage& image, int y)
{
    // The stride counts bytes, not pixels, so the step is taken on a byte pointer before the cast
    // back.
    return reinterpret_cast<const std::uint32_t*>(reinterpret_cast<const std::uint8_t*>(image.pixels) +
                                                  static_cast<std::size_t>(y) * static_cast<std::size_t>(image.stride));
}

void FrameCopy::copy(const backend::ScreenImage& screen)
{
    width_ = screen.width;
    height_ = screen.height;
    // Reuses the memory already held when the size stays the same.
    pixels_.resize(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_));
    for (int y = 0; y < height_; ++y)
        std::memcpy(&pixels_[static_cast<std::size_t>(y) * width_], rowOf(screen, y),
                    static_cast<std::size_t>(width_) * 4);
}

}
