#pragma once
// Platform-only: one line of text as the views UIKit draws itself show it,
// laid out by Pango over cairo: shaped (HarfBuzz), in reading order (fribidi),
// in whichever installed font has each character (fontconfig).

#include "CoreGraphics/CGGeometry.h"

#include <cairo.h>

#include <string>

struct _PangoLayout;

enum class FontWeight { regular, bold };

struct TextFont {
    const char* family;
    double size;   // in points: the em of the font
    FontWeight weight;
};

struct TextColour {
    double red, green, blue;
};

class TextLine {
public:
    TextLine(cairo_t* cairo, const std::string& text, const TextFont& font);
    ~TextLine();
    TextLine(const TextLine&) = delete;
    TextLine& operator=(const TextLine&) = delete;

    // Width of the line as laid out, in points.
    double width() const;
    // The inked part of the line, from its left edge and top.
    CGRect inkBounds() const;
    // From the line's top to its baseline.
    double baseline() const;
    // Whether the line reads from right to left (Hebrew, Arabic).
    bool readsRightToLeft() const;
    // Makes the line no wider than this: a longer one ends, where it ends in
    // reading order, in an ellipsis.
    void limitWidth(double width);
    // The primary font's ascent and descent, in points: where a line of this
    // font sits in a box, whatever fallback fonts its characters took.
    double fontAscent() const { return ascent_; }
    double fontDescent() const { return descent_; }

    // Draws the line with its left edge at x and its baseline at y.
    void draw(double x, double baseline, TextColour colour) const;

private:
    cairo_t* cairo_;
    _PangoLayout* layout_;
    double ascent_ = 0;
    double descent_ = 0;
};
