/*
 * Reads a PNG file through cairo and turns its 32-bit pixels into RGBA values, top row first.
 */
#include "PNGImage.h"

#include <cairo.h>

std::optional<PNGImage> PNGImage::read(const std::string& path)
{
    cairo_surface_t* surface = cairo_image_surface_create_from_png(path.c_str());
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        // Cairo reports failure through an error surface, not a null pointer, so this path
        // destroys one too.
        cairo_surface_destroy(surface);
        return std::nullopt;
    }
    cairo_surface_flush(surface);
    PNGImage image;
    image.width_ = cairo_image_surface_get_width(surface);
    image.height_ = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    for (int y = 0; y < image.height_; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        for (int x = 0; x < image.width_; ++x) {
            // Alpha is in the top byte, then red, green and blue: 0xFF102030 gives r 0x10, g 0x20,
            // b 0x30, a 0xFF. Shifting the whole number works on either byte order.
            const std::uint32_t p = row[x];
            image.pixels_.push_back(RGBA{static_cast<std::uint8_t>(p >> 16), static_cast<std::uint8_t>(p >> 8),
                                         static_cast<std::uint8_t>(p), static_cast<std::uint8_t>(p >> 24)});
        }
    }
    cairo_surface_destroy(surface);
    return image;
}
