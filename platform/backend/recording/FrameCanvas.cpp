/*
 * Keeps a canvas of 32-bit pixels, finds the smallest rectangle in which a frame differs from it,
 * and copies such a rectangle in. The canvas takes its size from reset(); frames are taken to be
 * at least that large, as nothing here compares sizes.
 */
#include "backend/recording/FrameCanvas.h"
#include "backend/recording/FrameCopy.h"

#include <algorithm>
#include <cstring>

namespace backend {

void FrameCanvas::reset(int width, int height)
{
    width_ = width;
    height_ = height;
    pixels_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
}

Rect FrameCanvas::changedBy(const ScreenImage& frame) const
{
    int top = height_, bottom = -1, left = width_, right = -1;
    for (int y = 0; y < height_; ++y) {
        const std::uint32_t* now = rowOf(frame, y);
        const std::uint32_t* before = row(y);
        if (std::memcmp(now, before, static_cast<std::size_t>(width_) * 4) == 0)
            continue;
        top = std::min(top, y);
        bottom = y;
        int first = 0;
        // The memcmp has found a difference in this row, so both scans stop within it without a
        // bounds check.
        while (now[first] == before[first])
            ++first;
        int last = width_ - 1;
        while (now[last] == before[last])
            --last;
        left = std::min(left, first);
        right = std::max(right, last);
    }
    if (bottom < 0)
        return {};
    // Both edges are inclusive, hence the + 1: changes in columns 3 to 7 of rows 2 to 5 give {3,
    // 2, 5, 4}.
    return {left, top, right - left + 1, bottom - top + 1};
}

void FrameCanvas::take(const ScreenImage& frame, const Rect& rect)
{
    for (int y = rect.y; y < rect.y + rect.height; ++y)
        std::memcpy(&pixels_[index(rect.x, y)], rowOf(frame, y) + rect.x, static_cast<std::size_t>(rect.width) * 4);
}

}
