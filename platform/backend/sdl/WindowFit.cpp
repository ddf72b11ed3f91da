/*
 * Picks a window's scale, either by lowering a wanted one to fit the usable area or from a
 * display's DPI.
 */
#include "backend/sdl/WindowFit.h"

#include <algorithm>
#include <cmath>

namespace backend {

namespace {
constexpr double steps = 4;   // quarters
}

double fittedScale(double wanted, int pointsWidth, int pointsHeight, int usableWidth, int usableHeight)
{
    if (pointsWidth <= 0 || pointsHeight <= 0 || usableWidth <= 0 || usableHeight <= 0)
        return wanted;
    const double fits = std::min(static_cast<double>(usableWidth) / pointsWidth,
                                 static_cast<double>(usableHeight) / pointsHeight);
    if (wanted <= fits)
        return wanted;
    // Rounded down so that it still fits: 1.875 becomes 1.75. The result never drops under 0.25.
    return std::max(std::floor(fits * steps) / steps, 1 / steps);
}

double scaleForDPI(float dpi)
{
    if (!std::isfinite(dpi) || dpi <= 0)
        return 1;
    // Whole scales only: 144 / 96 is 1.5, which rounds to 2.
    return std::clamp(std::round(static_cast<double>(dpi) / 96.0), 1.0, 3.0);
}

}
