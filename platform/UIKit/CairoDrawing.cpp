/*
 * Gives UIKit's views a cairo context, from the current graphics context or from a one-pixel
 * surface of its own, and a rounded rectangle path that the caller then fills or strokes.
 */
#include "UIKit/CairoDrawing.h"

#include "CoreGraphics/CGContextHost.h"
#include "UIKit/UIView.h"

#include <cmath>

cairo_t* UIGraphicsGetCurrentCairo()
{
    CGContext* context = UIGraphicsGetCurrentContext();
    return context ? CGContextCairo(context) : nullptr;
}

void addRoundedRectangle(cairo_t* cairo, CGRect rect, double radius)
{
    const double x = rect.origin.x, y = rect.origin.y, width = rect.size.width, height = rect.size.height;
    // A 40 by 10 rectangle asked for radius 8 gets 5.
    radius = std::fmin(radius, std::fmin(width, height) / 2.0);
    cairo_new_sub_path(cairo);
    // Only corners are drawn: cairo_arc first adds a line from the current point, which makes the
    // sides.
    cairo_arc(cairo, x + width - radius, y + radius, radius, -M_PI / 2.0, 0.0);
    cairo_arc(cairo, x + width - radius, y + height - radius, radius, 0.0, M_PI / 2.0);
    cairo_arc(cairo, x + radius, y + height - radius, radius, M_PI / 2.0, M_PI);
    cairo_arc(cairo, x + radius, y + radius, radius, M_PI, 3.0 * M_PI / 2.0);
    cairo_close_path(cairo);
}

MeasuringCairo::MeasuringCairo()
    : surface_(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1)), cairo_(cairo_create(surface_))
{
}

MeasuringCairo::~MeasuringCairo()
{
    cairo_destroy(cairo_);
    cairo_surface_destroy(surface_);
}
