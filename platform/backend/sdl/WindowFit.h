#pragma once
// The scale a window opens at: no larger than leaves the whole window on its
// output's usable area (under the panels).

namespace backend {

// `wanted` window pixels a point, or, when a screen of points at that scale
// does not fit the usable pixels, the largest quarter step that does (at
// least a quarter).
double fittedScale(double wanted, int pointsWidth, int pointsHeight, int usableWidth, int usableHeight);

// Window pixels a point for a display of this many dots per inch: a plain
// screen's 96 a step, to the nearest quarter, from 1 to 3.
double scaleForDPI(float dpi);

}
