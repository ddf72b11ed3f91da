#pragma once
// Platform-only: one line of text (or one paragraph, wrapped) as the views UIKit draws itself show it,
// laid out by Pango over cairo: shaped (HarfBuzz), in reading order (fribidi),
// in whichever installed font has each character (fontconfig). Pango lives in
// the text module (TextLayout.h), loaded by the first line laid out.

#include "UIKit/TextLayout.h"

#include <memory>
#include <string>

class TextLine {
public:
    TextLine(cairo_t* cairo, const std::string& text, const TextFont& font);
    ~TextLine();
    TextLine(const TextLine&) = delete;
    TextLine& operator=(const TextLine&) = delete;

    // Width of the line as laid out, in points.
    double width() const { return layout_->width(); }
    // The inked part of the line, from its left edge and top.
    CGRect inkBounds() const { return layout_->inkBounds(); }
    // From the line's top to its baseline.
    double baseline() const { return layout_->baseline(); }
    // Whether the line reads from right to left (Hebrew, Arabic).
    bool readsRightToLeft() const { return layout_->readsRightToLeft(); }
    // Makes the line no wider than this: a longer one ends, where it ends in
    // reading order, in an ellipsis.
    void limitWidth(double width) { layout_->limitWidth(width); }
    // Breaks the text into lines no wider than this, between words where it
    // can, each centred in that width; x in draw is then the width's left edge.
    void wrapCentred(double width) { layout_->wrapCentred(width); }
    // From the top of the first line to the bottom of the last.
    double height() const { return layout_->height(); }
    // The primary font's ascent and descent, in points: where a line of this
    // font sits in a box, whatever fallback fonts its characters took.
    double fontAscent() const { return layout_->fontAscent(); }
    double fontDescent() const { return layout_->fontDescent(); }

    // Draws the line with its left edge at x and its baseline at y.
    void draw(double x, double baseline, TextColour colour) const { layout_->draw(x, baseline, colour); }
    // Draws the line with its ink in the middle of the box, on whole points.
    void drawInkCentred(CGRect box, TextColour colour) const;

private:
    std::unique_ptr<TextLayout> layout_;
};
