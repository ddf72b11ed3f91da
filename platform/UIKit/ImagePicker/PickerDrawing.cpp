/*
 * Draws the photo picker's text, thumbnails, broken-photo crosses and opening spinner into a cairo
 * context the caller passes in. Text goes through a TextLine built anew for each call.
 * drawPhotoSquare asks the loader about a photo, then either hands its thumbnail to
 * drawThumbnailSquare or draws the cross itself; drawOpeningSquare darkens what is already there,
 * so it has to come after them. No state is kept between calls, but fillRectangle leaves its
 * colour behind as the context's source.
 */
#include "UIKit/ImagePicker/PickerDrawing.h"

#include "UIKit/ImagePicker/PhotoGridView.h"
#include "UIKit/TextLine.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace picker {

namespace {
constexpr Colour placeholderGrey{0.80, 0.80, 0.82};
constexpr Colour brokenCrossGrey{0.55, 0.55, 0.58};

TextFont fontOf(double size, Weight weight)
{
    return {size, weight == Weight::bold ? FontWeight::bold : FontWeight::regular};
}
}

double textWidth(cairo_t* cairo, const std::string& text, double size, Weight weight)
{
    return TextLine(cairo, text, fontOf(size, weight)).width();
}

bool readsRightToLeft(cairo_t* cairo, const std::string& text)
{
    return TextLine(cairo, text, fontOf(12, Weight::regular)).readsRightToLeft();
}

double drawText(cairo_t* cairo, const std::string& text, CGRect box, double size, Weight weight, Align align,
                Colour colour)
{
    TextLine line(cairo, text, fontOf(size, weight));
    // Shortened before its width is taken, so that the alignment below works with the text really
    // drawn.
    line.limitWidth(box.size.width);
    const double width = line.width();
    double x = box.origin.x;
    if (align == Align::centre)
        x += (box.size.width - width) / 2.0;
    else if (line.readsRightToLeft())
        x += box.size.width - width;
    // In a box 44 high at y 0, an ascent of 15 and a descent of 5 put the baseline at 27: the text
    // spans 12 to 32, with 12 free above and below.
    const double baseline = box.origin.y + (box.size.height + line.fontAscent() - line.fontDescent()) / 2.0;
    cairo_save(cairo);
    cairo_rectangle(cairo, box.origin.x, box.origin.y, box.size.width, box.size.height);
    cairo_clip(cairo);
    line.draw(std::round(x), std::round(baseline), {colour.red, colour.green, colour.blue});
    cairo_restore(cairo);
    return width;
}

void fillRectangle(cairo_t* cairo, CGRect rect, Colour colour)
{
    cairo_set_source_rgb(cairo, colour.red, colour.green, colour.blue);
    cairo_rectangle(cairo, rect.origin.x, rect.origin.y, rect.size.width, rect.size.height);
    cairo_fill(cairo);
}

void drawThumbnailSquare(cairo_t* cairo, const photos::Thumbnail* thumbnail, CGRect square)
{
    if (!thumbnail || thumbnail->empty()) {
        fillRectangle(cairo, square, placeholderGrey);
        return;
    }
    // The surface borrows the thumbnail's pixels without copying them, so they must stay alive
    // until it is destroyed below. The const_cast only suits cairo's signature: the surface is a
    // source here and is not drawn on.
    cairo_surface_t* surface = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(const_cast<std::uint32_t*>(thumbnail->pixels.data())), CAIRO_FORMAT_ARGB32,
        thumbnail->width, thumbnail->height, thumbnail->width * 4);
    // The shorter side fills the square; the longer is cut evenly.
    const double side = std::min(thumbnail->width, thumbnail->height);
    const double scale = square.size.width / side;
    cairo_save(cairo);
    cairo_rectangle(cairo, square.origin.x, square.origin.y, square.size.width, square.size.height);
    // The padded source below has no edge, so without this clip cairo_paint would also cover what
    // lies around the square.
    cairo_clip(cairo);
    fillRectangle(cairo, square, placeholderGrey);
    cairo_translate(cairo, square.origin.x, square.origin.y);
    cairo_scale(cairo, scale, scale);
    // The offsets are in image pixels, as the scale is already set: a 160 by 120 thumbnail in a
    // square of 75 has side 120 and scale 0.625, and moves left by 20, which cuts 20 pixels off
    // each end.
    cairo_set_source_surface(cairo, surface, -(thumbnail->width - side) / 2.0, -(thumbnail->height - side) / 2.0);
    cairo_pattern_set_filter(cairo_get_source(cairo), CAIRO_FILTER_GOOD);
    // Enlarged, the edge pixels reach to the square's border instead of
    // fading into the transparency around the image.
    cairo_pattern_set_extend(cairo_get_source(cairo), CAIRO_EXTEND_PAD);
    cairo_paint(cairo);
    cairo_restore(cairo);
    cairo_surface_destroy(surface);
}

photos::ThumbnailKind thumbnailKindAt(CGFloat scale)
{
    return photos::kindFor(static_cast<double>(PhotoGridView::cellSize * scale));
}

void drawPhotoSquare(cairo_t* cairo, photos::ThumbnailLoader* loader, const photos::Photo* photo, CGRect square)
{
    // The loader is asked only when both pointers are set; otherwise null is passed on and gives
    // the plain grey square.
    if (!loader || !photo || !loader->broken(*photo)) {
        drawThumbnailSquare(cairo, loader && photo ? loader->thumbnail(*photo) : nullptr, square);
        return;
    }
    fillRectangle(cairo, square, placeholderGrey);
    const double inset = square.size.width * 0.3;
    const double left = square.origin.x + inset, right = square.origin.x + square.size.width - inset;
    const double top = square.origin.y + inset, bottom = square.origin.y + square.size.height - inset;
    cairo_save(cairo);
    cairo_set_source_rgb(cairo, brokenCrossGrey.red, brokenCrossGrey.green, brokenCrossGrey.blue);
    cairo_set_line_width(cairo, 3);
    cairo_move_to(cairo, left, top);
    cairo_line_to(cairo, right, bottom);
    cairo_move_to(cairo, right, top);
    cairo_line_to(cairo, left, bottom);
    cairo_stroke(cairo);
    cairo_restore(cairo);
}

void drawOpeningSquare(cairo_t* cairo, CGRect square, std::optional<int> step)
{
    cairo_save(cairo);
    cairo_set_source_rgba(cairo, 0, 0, 0, 0.4);
    cairo_rectangle(cairo, square.origin.x, square.origin.y, square.size.width, square.size.height);
    cairo_fill(cairo);
    if (step) {
        constexpr int spokes = 12;
        const double centreX = square.origin.x + square.size.width / 2;
        const double centreY = square.origin.y + square.size.height / 2;
        const double outer = square.size.width * 0.22, inner = outer * 0.45;
        cairo_set_line_width(cairo, square.size.width * 0.045);
        cairo_set_line_cap(cairo, CAIRO_LINE_CAP_ROUND);
        for (int spoke = 0; spoke < spokes; ++spoke) {
            // The leading spoke brightest, the ones behind it fading.
            const int behind = ((*step - spoke) % spokes + spokes) % spokes;
            const double angle = 2 * M_PI * spoke / spokes;
            // The second remainder keeps behind within 0 to 11 even when the step is less than the
            // spoke. At step 0, spoke 0 gets alpha 1, spoke 11 gets 0.93 and spoke 1, with behind
            // 11, gets 0.23.
            cairo_set_source_rgba(cairo, 1, 1, 1, 1.0 - 0.07 * behind);
            // Sine for x and minus cosine for y put spoke 0 at the top and the rest clockwise,
            // since y grows downwards.
            cairo_move_to(cairo, centreX + inner * std::sin(angle), centreY - inner * std::cos(angle));
            cairo_line_to(cairo, centreX + outer * std::sin(angle), centreY - outer * std::cos(angle));
            cairo_stroke(cairo);
        }
    }
    cairo_restore(cairo);
}

}
