/*
 * Builds, lays out and draws a message panel with one button over the key window. Showing it
 * spreads the view over the whole window and takes the keyboard; a tap on the button and the keys
 * that stand for it both go through cancelTapped to the dismissal. Layout measures the wrapped
 * texts and stores the panel's frame and the title's height, which drawing then reads, so a layout
 * has to come before a useful draw.
 */
#include "UIKit/UIAlertView.h"

#include "UIKit/CairoDrawing.h"
#include "UIKit/TextLine.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UIApplication.h"
#include "UIKit/UIWindow.h"

#include <cmath>
#include <memory>

namespace {

constexpr CGFloat panelWidth = 284;
constexpr CGFloat inset = 16;       // from the panel's sides to the text
constexpr CGFloat topInset = 18;
constexpr CGFloat titleGap = 8;     // between the title and the message
constexpr CGFloat buttonGap = 18;   // between the message and the button row
constexpr CGFloat buttonInset = 11;
constexpr CGFloat buttonHeight = 42;
constexpr CGFloat bottomInset = 12;
constexpr double cornerRadius = 10;
constexpr TextFont titleFont{18, FontWeight::bold};
constexpr TextFont messageFont{15, FontWeight::regular};
// 284 - 2 * 16 leaves 252 for a line of text.
constexpr CGFloat textWidth = panelWidth - 2 * inset;

// Used for both measuring and drawing, so the text breaks at the same width in each. A null string
// counts as empty.
std::unique_ptr<TextLine> wrapped(cairo_t* cairo, NSString* text, const TextFont& font)
{
    auto line = std::make_unique<TextLine>(cairo, text ? text->UTF8String() : std::string(), font);
    line->wrapCentred(textWidth);
    return line;
}

}

bool UIAlertView::initWithTitle(NSString* title, NSString* message, NSString* cancelButtonTitle)
{
    // A first size only; show() replaces it with the window's bounds.
    if (!UIView::initWithFrame(UIScreen::mainScreen()->bounds()))
        return false;
    title_ = Ref<NSString>(title);
    message_ = Ref<NSString>(message);
    // "OK" stands in for a null title, not for an empty one.
    cancelButton_ =
        make<AlertButton>(&AlertButton::initWithTitle, cancelButtonTitle ? cancelButtonTitle->UTF8String() : "OK");
    if (!cancelButton_)
        return false;
    cancelButton_->addTarget(this, SEL(&UIAlertView::cancelTapped), UIControlEventTouchUpInside);
    addSubview(cancelButton_);
    setNeedsDisplay();
    return true;
}

void UIAlertView::show()
{
    // Without a key window the call does nothing.
    UIWindow* window = UIApplication::sharedApplication()->keyWindow();
    if (!window)
        return;
    setFrame(window->bounds());
    window->addSubview(this);
    becomeFirstResponder();
}

// Both arguments are ignored: the alert goes at once, whatever the index.
void UIAlertView::dismissWithClickedButtonIndex(int, bool)
{
    // The superview may hold the last reference, and removal would then destroy the alert while
    // this method still runs on it.
    Ref<UIAlertView> keep(this);
    resignFirstResponder();
    cancelButton_->setHighlighted(false);
    removeFromSuperview();
}

void UIAlertView::cancelTapped()
{
    dismissWithClickedButtonIndex(0, true);
}

// Other keys end here and are not passed on.
void UIAlertView::keyDown(const UIKey& key)
{
    if (key.is(UIKeyboardHIDUsageKeyboardReturnOrEnter) || key.is(UIKeyboardHIDUsageKeypadEnter) ||
        key.is(UIKeyboardHIDUsageKeyboardEscape))
        cancelTapped();
}

CGRect UIAlertView::cancelButtonFrame() const
{
    return cancelButton_->frame();
}

void UIAlertView::layoutSubviews()
{
    MeasuringCairo measuring;
    // Rounded up to whole units, so the text fits its space and the heights below add up to a
    // whole number.
    titleHeight_ = static_cast<CGFloat>(std::ceil(wrapped(measuring.get(), title_, titleFont)->height()));
    const auto messageHeight =
        static_cast<CGFloat>(std::ceil(wrapped(measuring.get(), message_, messageFont)->height()));
    // With a title 22 high and a message 36 high: 18 + 22 + 8 + 36 + 18 + 42 + 12 = 156.
    const CGFloat height =
        topInset + titleHeight_ + titleGap + messageHeight + buttonGap + buttonHeight + bottomInset;
    const CGRect bounds = this->bounds();
    // In a window of 320 by 480, that panel starts at x = (320 - 284) / 2 = 18 and y = (480 - 156)
    // / 2 = 162. One taller than the window gets a negative y and overhangs equally at top and
    // bottom.
    panel_ = CGRectMake(std::round((bounds.size.width - panelWidth) / 2), std::round((bounds.size.height - height) / 2),
                        panelWidth, height);
    // Placed from the panel's bottom edge upwards: in the same example, y = 162 + 156 - 12 - 42 =
    // 264, with a width of 284 - 22 = 262.
    cancelButton_->setFrame(CGRectMake(panel_.origin.x + buttonInset,
                                       panel_.origin.y + height - bottomInset - buttonHeight,
                                       panelWidth - 2 * buttonInset, buttonHeight));
    setNeedsDisplay();
}

void UIAlertView::drawRect(CGRect rect)
{
    cairo_t* cairo = UIGraphicsGetCurrentCairo();
    if (!cairo)
        return;
    cairo_rectangle(cairo, rect.origin.x, rect.origin.y, rect.size.width, rect.size.height);
    cairo_set_source_rgba(cairo, 0, 0, 0, 0.45);
    cairo_fill(cairo);

    // The border is 2 wide and centred on its path, so moving the path in by 1 keeps the stroke
    // inside the panel.
    const CGRect outline = CGRectMake(panel_.origin.x + 1, panel_.origin.y + 1, panel_.size.width - 2,
                                      panel_.size.height - 2);
    addRoundedRectangle(cairo, outline, cornerRadius);
    cairo_set_source_rgba(cairo, 0.05, 0.12, 0.34, 0.88);
    // Preserve keeps the path for the stroke that follows.
    cairo_fill_preserve(cairo);
    cairo_set_source_rgba(cairo, 1, 1, 1, 0.85);
    cairo_set_line_width(cairo, 2.0);
    cairo_stroke(cairo);
    // A sheen over the top, as on glass.
    addRoundedRectangle(cairo,
                        CGRectMake(outline.origin.x + 2, outline.origin.y + 2, outline.size.width - 4,
                                   topInset + titleHeight_),
                        cornerRadius - 2);
    cairo_set_source_rgba(cairo, 1, 1, 1, 0.10);
    cairo_fill(cairo);

    const double left = panel_.origin.x + inset;
    const double titleTop = panel_.origin.y + topInset;
    // Wrapped afresh on the context being drawn to. draw takes the baseline, not the top, hence
    // the sum.
    const std::unique_ptr<TextLine> title = wrapped(cairo, title_, titleFont);
    title->draw(left, titleTop + title->baseline(), {1, 1, 1});
    // Uses the height stored by the layout, so the message lands in the space reserved for it.
    const double messageTop = titleTop + titleHeight_ + titleGap;
    const std::unique_ptr<TextLine> message = wrapped(cairo, message_, messageFont);
    message->draw(left, messageTop + message->baseline(), {1, 1, 1});
}
