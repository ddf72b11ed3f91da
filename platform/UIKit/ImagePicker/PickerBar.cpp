/*
 * Lays out and draws the picker's title bar and its two buttons with cairo. The cancel button is
 * made once with the bar, while the back button is thrown away and built anew whenever its title
 * is set, because its width follows from its text. Buttons are measured before they are made, with
 * the same font size and weight they later draw with. The title has no frame of its own: each
 * drawing of the bar places it from the buttons' current frames, so a change of either button or
 * title has to be followed by a redraw.
 */
#include "UIKit/ImagePicker/PickerBar.h"

#include "UIKit/CairoDrawing.h"
#include "UIKit/ImagePicker/PickerDrawing.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr double buttonTextSize = 12;
constexpr double titleSize = 19;
constexpr CGFloat buttonHeight = 30;
constexpr CGFloat margin = 5;
constexpr CGFloat arrowDepth = 10;
constexpr picker::Colour white{1, 1, 1};
}

bool PickerBarButton::initWithTitle(std::string title, Shape shape, CGRect frame)
{
    if (!UIControl::initWithFrame(frame))
        return false;
    title_ = std::move(title);
    shape_ = shape;
    setNeedsDisplay();
    return true;
}

// Measuring text needs a cairo context, and none is current outside drawing, so a one-pixel
// surface stands in for it. The text's width is rounded up and given 20 points of padding. A back
// button gets 6 more for its arrow, so text 40.3 wide makes a button of 61, or 67 with the arrow.
CGFloat PickerBarButton::widthFor(const std::string& title, Shape shape)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    cairo_t* cairo = cairo_create(surface);
    const double width = picker::textWidth(cairo, title, buttonTextSize, picker::Weight::bold);
    cairo_destroy(cairo);
    cairo_surface_destroy(surface);
    return static_cast<CGFloat>(std::ceil(width)) + 20 + (shape == Shape::back ? arrowDepth - 4 : 0);
}

void PickerBarButton::drawRect(CGRect rect)
{
    cairo_t* cairo = UIGraphicsGetCurrentCairo();
    if (!cairo)
        return;
    const double width = rect.size.width;
    const double height = rect.size.height;
    if (shape_ == Shape::back) {
        // The path starts at the arrow's tip, halfway down the left edge. Each cairo_arc first
        // draws a straight line from the current point to its own start, which is what makes the
        // top and right edges.
        const double radius = 5;
        cairo_move_to(cairo, 0.5, height / 2.0);
        cairo_line_to(cairo, arrowDepth + 0.5, 0.5);
        cairo_arc(cairo, width - radius - 0.5, radius + 0.5, radius, -M_PI / 2.0, 0.0);
        cairo_arc(cairo, width - radius - 0.5, height - radius - 0.5, radius, 0.0, M_PI / 2.0);
        cairo_line_to(cairo, arrowDepth + 0.5, height - 0.5);
        cairo_close_path(cairo);
    } else {
        // Set in by half a point so that the one-point outline fills whole pixels at scale 1
        // instead of smearing over two.
        addRoundedRectangle(cairo, CGRectMake(0.5f, 0.5f, rect.size.width - 1, rect.size.height - 1), 5);
    }
    if (isHighlighted())
        cairo_set_source_rgb(cairo, 0.20, 0.30, 0.45);
    else
        cairo_set_source_rgb(cairo, 0.33, 0.45, 0.62);
    // The path is kept after filling because the outline below strokes the same one.
    cairo_fill_preserve(cairo);
    cairo_set_source_rgb(cairo, 0.22, 0.31, 0.44);
    cairo_set_line_width(cairo, 1.0);
    cairo_stroke(cairo);
    // The same 6 points that widthFor adds, so the title is centred in the body to the right of
    // the arrow and keeps its padding.
    const CGFloat left = shape_ == Shape::back ? arrowDepth - 4 : 0;
    picker::drawText(cairo, title_, CGRectMake(left, 0, rect.size.width - left, rect.size.height), buttonTextSize,
                     picker::Weight::bold, picker::Align::centre, white);
}

bool PickerBar::initWithFrame(CGRect frame)
{
    if (!UIView::initWithFrame(frame))
        return false;
    layer()->setOpaque(true);
    const std::string cancel = "Cancel";
    const CGFloat width = PickerBarButton::widthFor(cancel, PickerBarButton::Shape::bordered);
    cancelButton_ = make<PickerBarButton>(&PickerBarButton::initWithTitle, cancel, PickerBarButton::Shape::bordered,
                                          CGRectMake(frame.size.width - margin - width, (height - buttonHeight) / 2,
                                                     width, buttonHeight));
    if (!cancelButton_)
        return false;
    addSubview(cancelButton_);
    setNeedsDisplay();
    return true;
}

void PickerBar::setTitle(std::string title)
{
    title_ = std::move(title);
    setNeedsDisplay();
}

// The old button goes first in every case, so the bar holds one back button at the most, and an
// empty title ends here with none.
void PickerBar::setBackTitle(const std::string& title, NSObject* target, SEL action)
{
    if (backButton_) {
        // A finger on it may keep it a while: off the bar, it sends nothing.
        backButton_->removeTarget(nullptr);
        backButton_->removeFromSuperview();
        backButton_.reset();
    }
    if (title.empty())
        return;
    const CGFloat width = PickerBarButton::widthFor(title, PickerBarButton::Shape::back);
    backButton_ = make<PickerBarButton>(&PickerBarButton::initWithTitle, title, PickerBarButton::Shape::back,
                                        CGRectMake(margin, (height - buttonHeight) / 2, width, buttonHeight));
    // When no button could be made the reference stays null, which drawRect and backButton() both
    // allow for.
    if (!backButton_)
        return;
    backButton_->addTarget(target, action, UIControlEventTouchUpInside);
    addSubview(backButton_);
    setNeedsDisplay();
}

void PickerBar::drawRect(CGRect rect)
{
    cairo_t* cairo = UIGraphicsGetCurrentCairo();
    if (!cairo)
        return;
    cairo_pattern_t* gradient = cairo_pattern_create_linear(0, 0, 0, rect.size.height);
    cairo_pattern_add_color_stop_rgb(gradient, 0, 0.69, 0.74, 0.80);
    cairo_pattern_add_color_stop_rgb(gradient, 0.5, 0.50, 0.58, 0.68);
    cairo_pattern_add_color_stop_rgb(gradient, 1, 0.43, 0.52, 0.63);
    cairo_set_source(cairo, gradient);
    cairo_paint(cairo);
    cairo_pattern_destroy(gradient);
    picker::fillRectangle(cairo, CGRectMake(0, rect.size.height - 1, rect.size.width, 1), {0.18, 0.22, 0.28});
    // The title sits in the middle of the bar when it fits there, otherwise
    // in the middle of the room between the buttons, shortened if need be.
    const CGFloat left = backButton_ ? backButton_->frame().origin.x + backButton_->frame().size.width + 4 : 4;
    const CGFloat right = (cancelButton_ ? cancelButton_->frame().origin.x : rect.size.width) - 4;
    // The title gets its natural width or the room between the buttons, whichever is less, and
    // never a negative one should the buttons overlap.
    const auto width = std::min(static_cast<CGFloat>(picker::textWidth(cairo, title_, titleSize, picker::Weight::bold)),
                                std::max<CGFloat>(0, right - left));
    // Centred on the bar, then moved only as far as the buttons force it. In a bar of 320 with
    // left 109 and right 246, a title 120 wide would start at 100 and is moved to 109. The inner
    // max keeps the upper bound from falling below the lower one, which std::clamp requires.
    const CGFloat x = std::clamp((rect.size.width - width) / 2, left, std::max(left, right - width));
    // The extra point is slack, so that rounding in the measured width does not shorten a title
    // that just fits.
    picker::drawText(cairo, title_, CGRectMake(x, 0, width + 1, rect.size.height), titleSize, picker::Weight::bold,
                     picker::Align::centre, white);
}
