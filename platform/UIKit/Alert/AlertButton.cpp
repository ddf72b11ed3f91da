/*
 * Paints an alert's button in layers, each over the last: a translucent fill with a dark outline,
 * a lighter upper half, then the title. Being highlighted changes only the alphas of the two white
 * fills.
 */
#include "UIKit/Alert/AlertButton.h"

#include "UIKit/CairoDrawing.h"
#include "UIKit/TextLine.h"

namespace {
constexpr double cornerRadius = 6;
constexpr double titleSize = 17;
}

bool AlertButton::initWithTitle(std::string title)
{
    if (!UIControl::initWithFrame(CGRectZero))
        return false;
    title_ = std::move(title);
    setNeedsDisplay();
    return true;
}

void AlertButton::drawRect(CGRect rect)
{
    cairo_t* cairo = UIGraphicsGetCurrentCairo();
    if (!cairo)
        return;
    const double width = rect.size.width;
    // The half-unit inset puts the outer edge of the one-unit stroke on the button's bounds: at
    // width 100 the path runs from 0.5 to 99.5 and the stroke covers 0 to 100.
    addRoundedRectangle(cairo, CGRectMake(0.5f, 0.5f, rect.size.width - 1, rect.size.height - 1), cornerRadius);
    cairo_set_source_rgba(cairo, 1, 1, 1, isHighlighted() ? 0.08 : 0.24);
    cairo_fill_preserve(cairo);
    cairo_set_source_rgba(cairo, 0.02, 0.05, 0.16, 0.75);
    cairo_set_line_width(cairo, 1.0);
    cairo_stroke(cairo);
    // The glass's upper half catches the light.
    addRoundedRectangle(cairo, CGRectMake(1.5f, 1.5f, rect.size.width - 3, rect.size.height / 2 - 1.5f),
                        cornerRadius - 1);
    cairo_set_source_rgba(cairo, 1, 1, 1, isHighlighted() ? 0.04 : 0.16);
    cairo_fill(cairo);

    TextLine line(cairo, title_, {titleSize, FontWeight::bold});
    line.limitWidth(width - 2 * cornerRadius);
    line.drawInkCentred(CGRectMake(0, 0, rect.size.width, rect.size.height), {1, 1, 1});
}
