#include "QuartzCore/CARenderer.h"

#include <cairo.h>
#include <pixman.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

// A pixman image over a layer's pixels, kept with them until they change.
struct LayerImage {
    pixman_image_t* image = nullptr;
    pixman_format_code_t format{};
    ~LayerImage()
    {
        if (image)
            pixman_image_unref(image);
    }
};

pixman_format_code_t formatOf(const CABitmap& bitmap, bool opaque)
{
    if (bitmap.format() == CABitmap::Format::rgba8)
        return opaque ? PIXMAN_x8b8g8r8 : PIXMAN_a8b8g8r8;
    return PIXMAN_a8r8g8b8;
}

pixman_image_t* imageOf(const CABitmap& bitmap, bool opaque)
{
    const pixman_format_code_t format = formatOf(bitmap, opaque);
    auto* cached = static_cast<LayerImage*>(bitmap.hostImage().get());
    if (cached && cached->format == format)
        return cached->image;
    auto made = std::make_shared<LayerImage>();
    made->format = format;
    made->image = pixman_image_create_bits(format, bitmap.width(), bitmap.height(),
                                           reinterpret_cast<std::uint32_t*>(const_cast<std::uint8_t*>(bitmap.data())),
                                           bitmap.stride());
    bitmap.hostImage() = made;
    return made->image;
}

}

struct CARenderer::Destination {
    pixman_image_t* image = nullptr;
    ~Destination()
    {
        if (image)
            pixman_image_unref(image);
    }
};

CARenderer::CARenderer() = default;
CARenderer::~CARenderer() = default;

void CARenderer::render(const CALayer* root, int width, int height)
{
    if (width != width_ || height != height_ || !destination_) {
        width_ = std::max(width, 0);
        height_ = std::max(height, 0);
        pixels_.assign(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), 0);
        destination_ = std::make_unique<Destination>();
        destination_->image = pixman_image_create_bits(PIXMAN_a8r8g8b8, width_, height_, pixels_.data(), width_ * 4);
    }
    std::fill(pixels_.begin(), pixels_.end(), 0xFF000000u);
    if (root && destination_->image)
        composite(root, 0.0, 0.0);
}

void CARenderer::composite(const CALayer* layer, double x, double y)
{
    if (layer->isHidden())
        return;
    const CGRect frame = layer->frame();
    x += frame.origin.x;
    y += frame.origin.y;
    const CABitmap& contents = layer->contents();
    if (!contents.empty()) {
        if (pixman_image_t* source = imageOf(contents, layer->isOpaque())) {
            const int width = std::min(contents.width(), static_cast<int>(frame.size.width));
            const int height = std::min(contents.height(), static_cast<int>(frame.size.height));
            pixman_image_composite32(layer->isOpaque() ? PIXMAN_OP_SRC : PIXMAN_OP_OVER, source, nullptr,
                                     destination_->image, 0, 0, 0, 0, static_cast<int>(std::lround(x)),
                                     static_cast<int>(std::lround(y)), width, height);
        }
    }
    for (const Ref<CALayer>& sublayer : layer->sublayers())
        composite(sublayer, x, y);
}

backend::ScreenImage CARenderer::image() const
{
    return backend::ScreenImage{pixels_.data(), width_, height_, width_ * 4};
}

bool CARenderer::writePNG(const std::string& path, std::string& failure) const
{
    if (pixels_.empty()) {
        failure = "nothing has been shown yet";
        return false;
    }
    cairo_surface_t* surface = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(const_cast<std::uint32_t*>(pixels_.data())), CAIRO_FORMAT_ARGB32, width_,
        height_, width_ * 4);
    // Written beside the target and renamed over it, so that a failure never
    // leaves half a file under the name asked for.
    // The file is ours to open and write, so that a failure says the
    // system's reason (cairo's own writer keeps only that it failed).
    const std::string partial = path + ".partial";
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(partial.c_str(), "wb"), &std::fclose);
    if (!file) {
        failure = std::strerror(errno);
        cairo_surface_destroy(surface);
        return false;
    }
    struct Sink {
        std::FILE* file;
        int error;
    } sink{file.get(), 0};
    const cairo_status_t status = cairo_surface_write_to_png_stream(
        surface,
        [](void* closure, const unsigned char* data, unsigned int length) {
            auto* sink = static_cast<Sink*>(closure);
            if (std::fwrite(data, 1, length, sink->file) == length)
                return CAIRO_STATUS_SUCCESS;
            sink->error = errno;
            return CAIRO_STATUS_WRITE_ERROR;
        },
        &sink);
    cairo_surface_destroy(surface);
    if (std::fclose(file.release()) != 0 && sink.error == 0)
        sink.error = errno;
    if (status != CAIRO_STATUS_SUCCESS || sink.error != 0) {
        std::remove(partial.c_str());
        failure = sink.error != 0 ? std::strerror(sink.error) : cairo_status_to_string(status);
        return false;
    }
    if (std::rename(partial.c_str(), path.c_str()) != 0) {
        failure = std::strerror(errno);
        std::remove(partial.c_str());
        return false;
    }
    return true;
}
