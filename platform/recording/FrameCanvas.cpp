/*
 * Finds what a new frame changes against the pixels kept from the frames before, and then updates
 * those pixels. An encoder calls reset once the size is known, then for each frame changedBy
 * before takeChanges, since taking the frame overwrites what it is compared with.
 */
#include "recording/FrameCanvas.h"
#include "recording/FrameCopy.h"

#include <algorithm>
#include <cstring>

namespace recording {

void FrameCanvas::reset(int width, int height)
{
    width_ = width;
    height_ = height;
    pixels_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
}

Rect FrameCanvas::changedBy(const backend::ScreenImage& frame) const
{
    // Starts inside out, so the first differing row sets every side; bottom still at -1 means no
    // row differed.
    int top = height_, bottom = -1, left = width_, right = -1;
    for (int y = 0; y < height_; ++y) {
        const std::uint32_t* now = rowOf(frame, y);
        const std::uint32_t* before = row(y);
        if (std::memcmp(now, before, static_cast<std::size_t>(width_) * 4) == 0)
            continue;
        top = std::min(top, y);
        bottom = y;
        int first = 0;
        // Needs no bound: memcmp has shown that the row differs somewhere, so both scans stop
        // inside it.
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
    return {left, top, right - left + 1, bottom - top + 1};
}

void FrameCanvas::take(const backend::ScreenImage& frame, const Rect& rect)
{
    for (int y = rect.y; y < rect.y + rect.height; ++y)
        std::memcpy(&pixels_[index(rect.x, y)], rowOf(frame, y) + rect.x, static_cast<std::size_t>(rect.width) * 4);
}

void FrameCanvas::takeChanges(const backend::ScreenImage& frame, const Rect& rect, std::vector<std::uint32_t>& changes)
{
    changes.resize(static_cast<std::size_t>(rect.width) * static_cast<std::size_t>(rect.height));
    std::uint32_t* change = changes.data();
    for (int y = rect.y; y < rect.y + rect.height; ++y) {
        const std::uint32_t* shown = rowOf(frame, y) + rect.x;
        std::uint32_t* kept = &pixels_[index(rect.x, y)];
        for (int x = 0; x < rect.width; ++x) {
            // An opaque pixel is never 0, so 0 can stand for "unchanged" alone. After reset the
            // canvas is all 0, so the first frame's pixels all count as changed.
            const std::uint32_t pixel = shown[x] | 0xFF000000u;
            *change++ = pixel == kept[x] ? 0 : pixel;
            kept[x] = pixel;
        }
    }
}

}
