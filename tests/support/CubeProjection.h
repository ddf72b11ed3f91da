#pragma once
// Where a point of the cube's model space lands on the 320 x 480 screen (top
// row 0), projected by hand as the cube view draws it: turned L degrees
// about (y / L, x / L, 0), scaled, moved 10 away, then through the frustum
// (right 0.01380712, top 0.020710679, near 0.05) and the viewport.

#include "CoreGraphics/CGGeometry.h"

#include <array>

struct Point2 {
    double x, y;
};

using Point3 = std::array<double, 3>;

constexpr int screenWidth = 320;
constexpr int screenHeight = 480;

// The point in eye space: turned, scaled and moved, before the frustum; the
// eye is at the origin, looking along -z.
Point3 inEyeSpace(CGPoint rotation, double zoom, const Point3& point);
Point2 projectedOnScreen(CGPoint rotation, double zoom, const Point3& point);
