#pragma once
// Platform-only: what the photo picker's views draw with (cairo).

#include "CoreGraphics/CGGeometry.h"
#include "Photos/ThumbnailLoader.h"

#include <cairo.h>

#include <optional>
#include <string>

namespace picker {

struct Colour {
    double red, green, blue;
};

enum class Weight { regular, bold };
// Leading is the edge where the text begins to read: the left for Latin, the
// right for Hebrew or Arabic.
enum class Align { leading, centre };

// Text on one line, its baseline placed so that the text sits in the middle
// of the box's height; too long for the box, it ends in an ellipsis. Returns
// the width drawn.
double drawText(cairo_t* cairo, const std::string& text, CGRect box, double size, Weight weight, Align align,
                Colour colour);
double textWidth(cairo_t* cairo, const std::string& text, double size, Weight weight);
bool readsRightToLeft(cairo_t* cairo, const std::string& text);

void fillRectangle(cairo_t* cairo, CGRect rect, Colour colour);

// The thumbnail's middle square, filling the square; a grey square while
// there is no thumbnail.
void drawThumbnailSquare(cairo_t* cairo, const photos::Thumbnail* thumbnail, CGRect square);
// The photo's thumbnail (asked of the loader, in its pass), a grey square
// while there is none yet or no photo, or one crossed out for a broken photo.
// The thumbnails' kind at a scale: one every square the picker draws, the
// grid's, the largest, can show without stretching it.
photos::ThumbnailKind thumbnailKindAt(CGFloat scale);

void drawPhotoSquare(cairo_t* cairo, photos::ThumbnailLoader* loader, const photos::Photo* photo, CGRect square);
// A square being opened: darkened, and with a spinner whose spokes have
// turned `step` twelfths of a turn, when given.
void drawOpeningSquare(cairo_t* cairo, CGRect square, std::optional<int> step);

}
