#pragma once
// Platform-only: the cairo drawing that the views UIKit draws itself share.

#include "CoreGraphics/CGGeometry.h"

#include <cairo.h>

// cairo over the context that drawRect draws into, or none outside drawRect.
cairo_t* UIGraphicsGetCurrentCairo();

// A rectangle with rounded corners as a new sub-path of the current path; the
// radius is at most half the shorter side.
void addRoundedRectangle(cairo_t* cairo, CGRect rect, double radius);

// cairo over a surface of one pixel: for laying text out outside drawRect.
class MeasuringCairo {
public:
    MeasuringCairo();
    ~MeasuringCairo();
    MeasuringCairo(const MeasuringCairo&) = delete;
    MeasuringCairo& operator=(const MeasuringCairo&) = delete;
    cairo_t* get() const { return cairo_; }

private:
    cairo_surface_t* surface_;
    cairo_t* cairo_;
};
