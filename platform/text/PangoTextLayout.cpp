// The text module: lines laid out and drawn by Pango over cairo.

#include "UIKit/TextLayout.h"

#include <pango/pangocairo.h>

namespace {

// PANGO_SCALE Pango units make one unit of cairo's space, and the fraction is kept: at a scale of
// 1024, 1536 gives 1.5.
double points(int pangoUnits)
{
    return static_cast<double>(pangoUnits) / PANGO_SCALE;
}

// Each measurement asks the layout afresh, so limitWidth and wrapCentred change what width, height
// and draw yield afterwards; only the font's ascent and descent are taken once, at construction.
class PangoTextLayout final : public TextLayout {
public:
    PangoTextLayout(cairo_t* cairo, const std::string& text, const TextFont& font)
        : cairo_(cairo), layout_(pango_cairo_create_layout(cairo))
    {
        PangoFontDescription* description = pango_font_description_new();
        pango_font_description_set_family(description, interfaceFontFamily);
        pango_font_description_set_weight(description,
                                          font.weight == FontWeight::bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
        // An absolute size is not scaled by the font map's resolution, so a size of 16 stays 16
        // units of cairo's space.
        pango_font_description_set_absolute_size(description, font.size * PANGO_SCALE);
        pango_layout_set_font_description(layout_, description);
        // Line breaks in the text start no new paragraph; only wrapping can add lines.
        pango_layout_set_single_paragraph_mode(layout_, TRUE);
        pango_layout_set_text(layout_, text.data(), static_cast<int>(text.size()));

        // The metrics belong to the font and not to the text, so an empty string has them too.
        PangoFontMetrics* metrics =
            pango_context_get_metrics(pango_layout_get_context(layout_), description, nullptr);
        ascent_ = points(pango_font_metrics_get_ascent(metrics));
        descent_ = points(pango_font_metrics_get_descent(metrics));
        pango_font_metrics_unref(metrics);
        pango_font_description_free(description);
    }

    ~PangoTextLayout() override { g_object_unref(layout_); }
    // A copy would share layout_ and release it twice.
    PangoTextLayout(const PangoTextLayout&) = delete;
    PangoTextLayout& operator=(const PangoTextLayout&) = delete;

    double width() const override
    {
        PangoRectangle logical{};
        pango_layout_get_extents(layout_, nullptr, &logical);
        return points(logical.width);
    }

    CGRect inkBounds() const override
    {
        PangoRectangle ink{};
        PangoRectangle logical{};
        pango_layout_get_extents(layout_, &ink, &logical);
        // x counts from the logical left edge, the point draw puts at its x for an unwrapped line;
        // y counts from the layout's top, not the baseline.
        return CGRectMake(static_cast<CGFloat>(points(ink.x - logical.x)), static_cast<CGFloat>(points(ink.y)),
                          static_cast<CGFloat>(points(ink.width)), static_cast<CGFloat>(points(ink.height)));
    }

    double baseline() const override { return points(pango_layout_get_baseline(layout_)); }

    bool readsRightToLeft() const override
    {
        // The first line decides for the whole text.
        PangoLayoutLine* line = pango_layout_get_line_readonly(layout_, 0);
        return line && pango_layout_line_get_resolved_direction(line) == PANGO_DIRECTION_RTL;
    }

    void limitWidth(double width) override
    {
        // Text that fits keeps its natural width. Text already shortened to 50 also returns here
        // for a limit of 100, so it stays shortened.
        if (this->width() <= width)
            return;
        pango_layout_set_ellipsize(layout_, PANGO_ELLIPSIZE_END);
        pango_layout_set_width(layout_, static_cast<int>(width * PANGO_SCALE));
    }

    void wrapCentred(double width) override
    {
        // An ellipsis left on by limitWidth would cut the paragraph to one line instead of
        // wrapping it.
        pango_layout_set_ellipsize(layout_, PANGO_ELLIPSIZE_NONE);
        pango_layout_set_wrap(layout_, PANGO_WRAP_WORD_CHAR);
        pango_layout_set_alignment(layout_, PANGO_ALIGN_CENTER);
        pango_layout_set_width(layout_, static_cast<int>(width * PANGO_SCALE));
        wrapped_ = true;
    }

    double height() const override
    {
        PangoRectangle logical{};
        pango_layout_get_extents(layout_, nullptr, &logical);
        return points(logical.height);
    }

    double fontAscent() const override { return ascent_; }
    double fontDescent() const override { return descent_; }

    // The layout is placed by its top, so the first line's baseline is taken off: a baseline of
    // 100 with 12 above it puts the top at 88.
    void draw(double x, double baseline, TextColour colour) const override
    {
        PangoRectangle logical{};
        pango_layout_get_extents(layout_, nullptr, &logical);
        cairo_save(cairo_);
        cairo_set_source_rgb(cairo_, colour.red, colour.green, colour.blue);
        // Wrapped lines sit in a box that begins at x; one line's ink begins there.
        cairo_move_to(cairo_, wrapped_ ? x : x - points(logical.x), baseline - this->baseline());
        pango_cairo_show_layout(cairo_, layout_);
        cairo_restore(cairo_);
    }

private:
    // Borrowed, and used by each draw, so it must outlive this object.
    cairo_t* cairo_;
    PangoLayout* layout_;
    double ascent_ = 0;
    double descent_ = 0;
    bool wrapped_ = false;
};

}

// The caller owns the object. C linkage keeps the exported name unmangled.
extern "C" __attribute__((visibility("default"))) TextLayout* pelorinMakeTextLayout(cairo_t* cairo,
                                                                                     const std::string& text,
                                                                                     const TextFont& font)
{
    return new PangoTextLayout(cairo, text, font);
}
