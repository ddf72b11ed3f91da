#pragma once
// Platform-only: the seam between TextLine and the text module
// (pelorin-text.so), which lays lines out with Pango and so holds Pango,
// HarfBuzz, fribidi and GLib. A run loads it when it first lays out a line:
// runs that show no text never load those libraries, nor have fontconfig
// read its configuration and fonts.

#include "CoreGraphics/CGGeometry.h"

#include <cairo.h>

#include <string>

enum class FontWeight { regular, bold };

// The family every line is set in: the one the interface was designed with,
// whose widths its buttons and bars were sized to. Pango asks fontconfig for
// it, whose own aliases give a face of the same metrics where Helvetica
// itself is not installed (TeX Gyre Heros, Nimbus Sans), and, for characters
// that face lacks, the fonts that have them, as for any family; with no face
// of those metrics at all, its default sans-serif face, wider. That is not
// logged: the text is all there, a title too long for its button ends in an
// ellipsis, the package depends on such a face, and which faces have
// Helvetica's metrics is fontconfig's knowledge, not ours to guess at.
inline constexpr const char* interfaceFontFamily = "Helvetica";

struct TextFont {
    double size;   // in points: the em of the font
    FontWeight weight;
};

struct TextColour {
    double red, green, blue;
};

// One line laid out for one cairo context; what each call means is said on
// TextLine.
class TextLayout {
public:
    virtual ~TextLayout() = default;
    virtual double width() const = 0;
    virtual CGRect inkBounds() const = 0;
    virtual double baseline() const = 0;
    virtual bool readsRightToLeft() const = 0;
    virtual void limitWidth(double width) = 0;
    virtual void wrapCentred(double width) = 0;
    virtual double height() const = 0;
    virtual double fontAscent() const = 0;
    virtual double fontDescent() const = 0;
    virtual void draw(double x, double baseline, TextColour colour) const = 0;
};

// The module's file name; it sits beside the program.
inline constexpr const char* textModuleName = "pelorin-text.so";
// What the module exports under textLayoutMakerName.
using TextLayoutMaker = TextLayout* (*)(cairo_t* cairo, const std::string& text, const TextFont& font);
inline constexpr const char* textLayoutMakerName = "pelorinMakeTextLayout";
