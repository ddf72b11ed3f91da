#pragma once
// Lengths in points as pixels at a scale: the one rounding that layers, their
// renderbuffers and the composed screen share, so that a layer's pixels meet
// the screen's edge to edge.

#include "CoreGraphics/CGGeometry.h"

#include <cmath>
#include <cstddef>

namespace qc {

// The nearest whole number of pixels; never negative.
inline std::size_t pixelsFor(CGFloat points, CGFloat scale)
{
    const double pixels = std::round(static_cast<double>(points) * static_cast<double>(scale));
    return pixels > 0 ? static_cast<std::size_t>(pixels) : 0;
}

// Where a position in points falls, in pixels.
inline long pixelOffsetFor(double points, CGFloat scale)
{
    return std::lround(points * static_cast<double>(scale));
}

}
