// Draws Pelorin's icon, as the program shows itself: a white cube on black,
// seen corner on. Run at build time; writes the scalable icon and the sizes
// of the icon theme, each in its folder of the theme, and, given a second
// path, the 64 x 64 icon as C++ source for the window to show as its own:
//   pelorin-icon FOLDER [PIXELS]   ->   FOLDER/scalable/apps/pelorin.svg,
//                                       FOLDER/<N>x<N>/apps/pelorin.png,
//                                       PIXELS (windowIconPixels, ARGB, row by row)

#include <cairo-svg.h>
#include <cairo.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

constexpr int sizes[] = {16, 24, 32, 48, 64, 128, 256};
constexpr double scalableSize = 256;

struct Point {
    double x, y;
};

void rectangleWithRoundCorners(cairo_t* cr, double inset, double radius)
{
    const double near = inset;
    const double far = 1 - inset;
    cairo_new_sub_path(cr);
    cairo_arc(cr, far - radius, near + radius, radius, -M_PI / 2, 0);
    cairo_arc(cr, far - radius, far - radius, radius, 0, M_PI / 2);
    cairo_arc(cr, near + radius, far - radius, radius, M_PI / 2, M_PI);
    cairo_arc(cr, near + radius, near + radius, radius, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

void face(cairo_t* cr, const Point (&corners)[4], double grey)
{
    cairo_move_to(cr, corners[0].x, corners[0].y);
    for (int i = 1; i < 4; ++i)
        cairo_line_to(cr, corners[i].x, corners[i].y);
    cairo_close_path(cr);
    cairo_set_source_rgb(cr, grey, grey, grey);
    cairo_fill(cr);
}

// The icon on the unit square.
void draw(cairo_t* cr)
{
    rectangleWithRoundCorners(cr, 0.03, 0.16);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_fill(cr);

    // The corner nearest the eye, at the centre; the six around it.
    const double edge = 0.30;
    const double across = edge * std::cos(M_PI / 6);
    const double up = edge * std::sin(M_PI / 6);
    const Point centre{0.5, 0.52};
    const Point top{centre.x, centre.y - edge};
    const Point topLeft{centre.x - across, centre.y - up};
    const Point topRight{centre.x + across, centre.y - up};
    const Point bottomLeft{centre.x - across, centre.y + up};
    const Point bottomRight{centre.x + across, centre.y + up};
    const Point bottom{centre.x, centre.y + edge};
    face(cr, {top, topRight, centre, topLeft}, 1.0);
    face(cr, {topLeft, centre, bottom, bottomLeft}, 0.86);
    face(cr, {centre, topRight, bottomRight, bottom}, 0.72);
}

// The icon drawn at SIZE x SIZE pixels; the caller destroys the surface.
cairo_surface_t* drawnIcon(int size)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
    cairo_t* cr = cairo_create(surface);
    cairo_scale(cr, size, size);
    draw(cr);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    return surface;
}

bool writePNG(const std::filesystem::path& folder, int size)
{
    const std::filesystem::path path = folder / (std::to_string(size) + "x" + std::to_string(size)) / "apps";
    std::error_code error;   // a folder that cannot be made fails the write
    std::filesystem::create_directories(path, error);
    cairo_surface_t* surface = drawnIcon(size);
    const cairo_status_t status = cairo_surface_write_to_png(surface, (path / "pelorin.png").c_str());
    cairo_surface_destroy(surface);
    return status == CAIRO_STATUS_SUCCESS;
}

bool writePixels(const std::filesystem::path& path, int size)
{
    cairo_surface_t* surface = drawnIcon(size);
    std::ofstream out(path);
    out << "// Drawn by pelorin-icon at build time.\n#include <cstdint>\n"
        << "inline constexpr int windowIconSize = " << size << ";\n"
        << "inline constexpr std::uint32_t windowIconPixels[] = {\n";
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < size; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(data + y * stride);
        for (int x = 0; x < size; ++x)
            out << "0x" << std::hex << row[x] << std::dec << (x + 1 < size ? "," : ",\n");
    }
    out << "};\n";
    cairo_surface_destroy(surface);
    out.close();
    return static_cast<bool>(out);
}

bool writeSVG(const std::filesystem::path& folder)
{
    const std::filesystem::path path = folder / "scalable" / "apps";
    std::error_code error;
    std::filesystem::create_directories(path, error);
    cairo_surface_t* surface = cairo_svg_surface_create((path / "pelorin.svg").c_str(), scalableSize, scalableSize);
    cairo_svg_surface_set_document_unit(surface, CAIRO_SVG_UNIT_PX);
    cairo_t* cr = cairo_create(surface);
    cairo_scale(cr, scalableSize, scalableSize);
    draw(cr);
    cairo_destroy(cr);
    cairo_surface_finish(surface);
    const cairo_status_t status = cairo_surface_status(surface);
    cairo_surface_destroy(surface);
    return status == CAIRO_STATUS_SUCCESS;
}

}

int main(int argc, char* argv[])
{
    if (argc != 2 && argc != 3) {
        std::fputs("usage: pelorin-icon FOLDER [PIXELS]\n", stderr);
        return 2;
    }
    bool written = writeSVG(argv[1]);
    for (int size : sizes)
        written = writePNG(argv[1], size) && written;
    if (argc == 3)
        written = writePixels(argv[2], 64) && written;
    if (!written) {
        std::fprintf(stderr, "pelorin-icon: cannot write the icons into %s\n", argv[1]);
        return 1;
    }
    return 0;
}
