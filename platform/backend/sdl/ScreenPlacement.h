#pragma once
// Where the screen, a rectangle of points, sits in a window of pixels: whole,
// at the largest scale that fits, centred, never stretched out of shape; the
// rest of the window is black. Input maps through the same placement.

#include <optional>

namespace backend {

struct PixelRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

class ScreenPlacement {
public:
    ScreenPlacement(int pointsWidth, int pointsHeight, int windowWidth, int windowHeight);

    // Window pixels per point.
    double scale() const { return scale_; }
    // The screen's pixels in the window.
    PixelRect screen() const { return screen_; }
    // The screen's rectangle for a composed image of this size: centred,
    // or, for an image of another size (composed before the window
    // changed), stretched over the screen's place.
    PixelRect placeImage(int width, int height) const;

    struct Point {
        float x = 0;
        float y = 0;
    };
    // The point of the screen at a window pixel, wherever it is: a drag goes
    // on outside the screen.
    Point pointAt(double x, double y) const;
    // The same, or none outside the screen: what begins there does nothing.
    std::optional<Point> pointInside(double x, double y) const;

private:
    int pointsWidth_;
    int pointsHeight_;
    double scale_ = 1;
    PixelRect screen_;
};

}
