/*
 * Fits a rectangle of points into a window of pixels and maps window positions back to points. The
 * constructor fixes the scale and the screen's rectangle; the other methods only read them, so a
 * new window size takes a new object.
 */
#include "backend/sdl/ScreenPlacement.h"

#include <algorithm>
#include <cmath>

namespace backend {

ScreenPlacement::ScreenPlacement(int pointsWidth, int pointsHeight, int windowWidth, int windowHeight)
    : pointsWidth_(std::max(pointsWidth, 1)), pointsHeight_(std::max(pointsHeight, 1))
{
    // Sizes below 1 are raised to 1, which keeps scale_ above zero for the division in pointAt.
    windowWidth = std::max(windowWidth, 1);
    windowHeight = std::max(windowHeight, 1);
    scale_ = std::min(static_cast<double>(windowWidth) / pointsWidth_,
                      static_cast<double>(windowHeight) / pointsHeight_);
    // Rounded as the composed screen is, so that it is shown pixel for pixel;
    // the side that fits exactly comes out whole.
    const int width = std::min(windowWidth, static_cast<int>(std::lround(pointsWidth_ * scale_)));
    const int height = std::min(windowHeight, static_cast<int>(std::lround(pointsHeight_ * scale_)));
    // 320 x 480 points in an 800 x 600 window: min(2.5, 1.25) is 1.25, so 400 x 600 pixels at left
    // 200, top 0.
    screen_ = {(windowWidth - width) / 2, (windowHeight - height) / 2, width, height};
}

PixelRect ScreenPlacement::placeImage(int width, int height) const
{
    // A pixel either way is rounding, not another scale.
    if (std::abs(width - screen_.width) > 1 || std::abs(height - screen_.height) > 1)
        return screen_;
    return {screen_.left + (screen_.width - width) / 2, screen_.top + (screen_.height - height) / 2, width, height};
}

ScreenPlacement::Point ScreenPlacement::pointAt(double x, double y) const
{
    return {static_cast<float>((x - screen_.left) / scale_), static_cast<float>((y - screen_.top) / scale_)};
}

std::optional<ScreenPlacement::Point> ScreenPlacement::pointInside(double x, double y) const
{
    const Point point = pointAt(x, y);
    // The far edges are outside: with 320 points across, x = 320 yields none.
    if (point.x < 0 || point.y < 0 || point.x >= static_cast<float>(pointsWidth_) ||
        point.y >= static_cast<float>(pointsHeight_))
        return std::nullopt;
    return point;
}

}
