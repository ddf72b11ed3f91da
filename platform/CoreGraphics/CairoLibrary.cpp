// cairo, opened when the program first draws with it. The program links no
// libcairo: each cairo function it calls is defined here, as cairo's header
// declares it, and passes the call on to the library's own, which the first
// call of any opens (and keeps open). A run that draws nothing, such as a
// headless run to its first frame, never loads cairo, nor what cairo brings
// (Xlib and XCB, fontconfig, FreeType), which would also slow down every
// symbol lookup of the OpenGL driver that Mesa opens.
//
// A cairo function called anywhere in the platform but missing here leaves
// the programs unlinked ("undefined reference to cairo_..."): add it below.
// The text module links cairo itself; it gets the same library.

#include "Foundation/Report.h"

#include <cairo.h>
#include <dlfcn.h>

#include <cstdlib>
#include <string>

namespace {

[[noreturn]] void cannotDraw(const std::string& reason)
{
    foundation::reportError("cannot draw: " + reason);
    std::abort();
}

void* cairoLibrary()
{
    static void* const library = [] {
        void* opened = dlopen("libcairo.so.2", RTLD_NOW | RTLD_LOCAL);
        if (!opened)
            cannotDraw(dlerror());
        return opened;
    }();
    return library;
}

// The library's own `function`, looked up once, called with the arguments.
template <auto& function, typename... Arguments>
auto passOn(const char* name, Arguments... arguments)
{
    static const auto own = [name] {
        auto* found = reinterpret_cast<decltype(&function)>(dlsym(cairoLibrary(), name));
        if (!found)
            cannotDraw(std::string("libcairo.so.2 has no ") + name);
        return found;
    }();
    return own(arguments...);
}

}

extern "C" {

void cairo_arc(cairo_t* cr, double xc, double yc, double radius, double angle1, double angle2)
{
    passOn<cairo_arc>("cairo_arc", cr, xc, yc, radius, angle1, angle2);
}
void cairo_clip(cairo_t* cr) { passOn<cairo_clip>("cairo_clip", cr); }
void cairo_close_path(cairo_t* cr) { passOn<cairo_close_path>("cairo_close_path", cr); }
cairo_t* cairo_create(cairo_surface_t* target) { return passOn<cairo_create>("cairo_create", target); }
void cairo_destroy(cairo_t* cr) { passOn<cairo_destroy>("cairo_destroy", cr); }
void cairo_fill(cairo_t* cr) { passOn<cairo_fill>("cairo_fill", cr); }
void cairo_fill_preserve(cairo_t* cr) { passOn<cairo_fill_preserve>("cairo_fill_preserve", cr); }
cairo_pattern_t* cairo_get_source(cairo_t* cr) { return passOn<cairo_get_source>("cairo_get_source", cr); }
cairo_surface_t* cairo_image_surface_create(cairo_format_t format, int width, int height)
{
    return passOn<cairo_image_surface_create>("cairo_image_surface_create", format, width, height);
}
cairo_surface_t* cairo_image_surface_create_for_data(unsigned char* data, cairo_format_t format, int width,
                                                     int height, int stride)
{
    return passOn<cairo_image_surface_create_for_data>("cairo_image_surface_create_for_data", data, format, width,
                                                       height, stride);
}
void cairo_line_to(cairo_t* cr, double x, double y) { passOn<cairo_line_to>("cairo_line_to", cr, x, y); }
void cairo_move_to(cairo_t* cr, double x, double y) { passOn<cairo_move_to>("cairo_move_to", cr, x, y); }
void cairo_new_sub_path(cairo_t* cr) { passOn<cairo_new_sub_path>("cairo_new_sub_path", cr); }
void cairo_paint(cairo_t* cr) { passOn<cairo_paint>("cairo_paint", cr); }
void cairo_pattern_add_color_stop_rgb(cairo_pattern_t* pattern, double offset, double red, double green, double blue)
{
    passOn<cairo_pattern_add_color_stop_rgb>("cairo_pattern_add_color_stop_rgb", pattern, offset, red, green, blue);
}
cairo_pattern_t* cairo_pattern_create_linear(double x0, double y0, double x1, double y1)
{
    return passOn<cairo_pattern_create_linear>("cairo_pattern_create_linear", x0, y0, x1, y1);
}
void cairo_pattern_destroy(cairo_pattern_t* pattern) { passOn<cairo_pattern_destroy>("cairo_pattern_destroy", pattern); }
void cairo_pattern_set_extend(cairo_pattern_t* pattern, cairo_extend_t extend)
{
    passOn<cairo_pattern_set_extend>("cairo_pattern_set_extend", pattern, extend);
}
void cairo_pattern_set_filter(cairo_pattern_t* pattern, cairo_filter_t filter)
{
    passOn<cairo_pattern_set_filter>("cairo_pattern_set_filter", pattern, filter);
}
void cairo_rectangle(cairo_t* cr, double x, double y, double width, double height)
{
    passOn<cairo_rectangle>("cairo_rectangle", cr, x, y, width, height);
}
void cairo_restore(cairo_t* cr) { passOn<cairo_restore>("cairo_restore", cr); }
void cairo_save(cairo_t* cr) { passOn<cairo_save>("cairo_save", cr); }
void cairo_scale(cairo_t* cr, double sx, double sy) { passOn<cairo_scale>("cairo_scale", cr, sx, sy); }
void cairo_set_line_cap(cairo_t* cr, cairo_line_cap_t line_cap)
{
    passOn<cairo_set_line_cap>("cairo_set_line_cap", cr, line_cap);
}
void cairo_set_operator(cairo_t* cr, cairo_operator_t op) { passOn<cairo_set_operator>("cairo_set_operator", cr, op); }
void cairo_set_line_width(cairo_t* cr, double width) { passOn<cairo_set_line_width>("cairo_set_line_width", cr, width); }
void cairo_set_source(cairo_t* cr, cairo_pattern_t* source) { passOn<cairo_set_source>("cairo_set_source", cr, source); }
void cairo_set_source_rgb(cairo_t* cr, double red, double green, double blue)
{
    passOn<cairo_set_source_rgb>("cairo_set_source_rgb", cr, red, green, blue);
}
void cairo_set_source_rgba(cairo_t* cr, double red, double green, double blue, double alpha)
{
    passOn<cairo_set_source_rgba>("cairo_set_source_rgba", cr, red, green, blue, alpha);
}
void cairo_set_source_surface(cairo_t* cr, cairo_surface_t* surface, double x, double y)
{
    passOn<cairo_set_source_surface>("cairo_set_source_surface", cr, surface, x, y);
}
const char* cairo_status_to_string(cairo_status_t status)
{
    return passOn<cairo_status_to_string>("cairo_status_to_string", status);
}
void cairo_stroke(cairo_t* cr) { passOn<cairo_stroke>("cairo_stroke", cr); }
void cairo_surface_destroy(cairo_surface_t* surface) { passOn<cairo_surface_destroy>("cairo_surface_destroy", surface); }
void cairo_surface_flush(cairo_surface_t* surface) { passOn<cairo_surface_flush>("cairo_surface_flush", surface); }
cairo_status_t cairo_surface_write_to_png_stream(cairo_surface_t* surface, cairo_write_func_t write_func,
                                                 void* closure)
{
    return passOn<cairo_surface_write_to_png_stream>("cairo_surface_write_to_png_stream", surface, write_func,
                                                     closure);
}
void cairo_translate(cairo_t* cr, double tx, double ty) { passOn<cairo_translate>("cairo_translate", cr, tx, ty); }

}
