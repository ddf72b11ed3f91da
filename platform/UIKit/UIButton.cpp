/*
 * Draws a rounded push button on top of UIControl's touch handling. The initialisers and the title
 * setter only store state and ask for a redraw; drawRect then paints from the title and the
 * highlighted flag.
 */
#include "UIKit/UIButton.h"

#include "UIKit/CairoDrawing.h"
#include "UIKit/TextLine.h"

namespace {

constexpr double cornerRadius = 9.0;
constexpr double titleSize = 15.0;

}

bool UIButton::initWithFrame(CGRect frame)
{
    if (!UIControl::initWithFrame(frame))
        return false;
    setNeedsDisplay();
    return true;
}

bool UIButton::initWithCoder(NSCoder* coder)
{
    if (!UIControl::initWithCoder(coder))
        return false;
    title_ = coder->decodeStringForKey("title");
    setNeedsDisplay();
    return true;
}

void UIButton::setTitle(Ref<NSString> title)
{
    title_ = std::move(title);
    setNeedsDisplay();
}

void UIButton::drawRect(CGRect rect)
{
    cairo_t* cairo = UIGraphicsGetCurrentCairo();
    if (!cairo)
        return;
    const double width = rect.size.width;

    // The half-point inset keeps the outline inside the button: at width 100 the path runs from
    // 0.5 to 99.5, so the 1-wide stroke covers 0 to 100.
    addRoundedRectangle(cairo, CGRectMake(0.5f, 0.5f, rect.size.width - 1.0f, rect.size.height - 1.0f), cornerRadius);
    if (isHighlighted())
        cairo_set_source_rgb(cairo, 0.02, 0.45, 0.94);
    else
        cairo_set_source_rgb(cairo, 1.0, 1.0, 1.0);
    // Filling must preserve the path, since the stroke below reuses it.
    cairo_fill_preserve(cairo);
    cairo_set_source_rgb(cairo, 0.55, 0.55, 0.57);
    cairo_set_line_width(cairo, 1.0);
    cairo_stroke(cairo);

    if (!title_)
        return;
    // The title's ink sits in the middle of the button.
    TextLine line(cairo, title_->UTF8String(), {titleSize, FontWeight::bold});
    // Leaves one corner radius free on each side: width 100 gives the title 82.
    line.limitWidth(width - 2 * cornerRadius);
    const TextColour colour = isHighlighted() ? TextColour{1.0, 1.0, 1.0} : TextColour{0.20, 0.31, 0.52};
    line.drawInkCentred(CGRectMake(0, 0, rect.size.width, rect.size.height), colour);
}
