#pragma once
// Platform-only: paths the views that UIKit draws itself share (cairo).

#include "CoreGraphics/CGGeometry.h"

#include <cairo.h>

// A rectangle with rounded corners as a new sub-path of the current path; the
// radius is at most half the shorter side.
void addRoundedRectangle(cairo_t* cairo, CGRect rect, double radius);
