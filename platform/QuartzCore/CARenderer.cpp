#include "QuartzCore/CARenderer.h"

#include "CoreGraphics/CGBitmapContext.h"
#include "CoreGraphics/CGImagePixman.h"

#include <cairo.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

struct CARenderer::Source {
    Ref<CGImage> contents;
    bool opaque = false;
    cg::PixmanImage image;   // none: drawn through CGContextDrawImage
    bool shown = false;      // in the screen being composed
};

CARenderer::CARenderer() = default;
CARenderer::~CARenderer() = default;

void CARenderer::render(const CALayer* root, int width, int height)
{
    if (width != width_ || height != height_ || !destination_) {
        width_ = std::max(width, 0);
        height_ = std::max(height, 0);
        pixels_.assign(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), 0);
        destination_ = CGBitmapContextCreate(pixels_.data(), static_cast<std::size_t>(width_),
                                             static_cast<std::size_t>(height_), 8, static_cast<std::size_t>(width_) * 4,
                                             CGColorSpaceCreateDeviceRGB(),
                                             kCGImageAlphaPremultipliedFirst | kCGBitmapByteOrder32Host);
    }
    std::fill(pixels_.begin(), pixels_.end(), 0xFF000000u);
    for (const std::unique_ptr<Source>& source : sources_)
        source->shown = false;
    if (root && destination_)
        composite(root, 0.0, 0.0);
    std::erase_if(sources_, [](const std::unique_ptr<Source>& source) { return !source->shown; });
}

CARenderer::Source* CARenderer::sourceOf(CGImage* contents, bool opaque)
{
    for (const std::unique_ptr<Source>& source : sources_)
        if (source->contents == contents && source->opaque == opaque)
            return source.get();
    auto made = std::make_unique<Source>();
    made->contents = Ref<CGImage>(contents);
    made->opaque = opaque;
    made->image = cg::directRows(*contents, 0, CGImageGetHeight(contents), opaque);
    sources_.push_back(std::move(made));
    return sources_.back().get();
}

void CARenderer::composite(const CALayer* layer, double x, double y)
{
    if (layer->isHidden())
        return;
    const CGRect frame = layer->frame();
    x += frame.origin.x;
    y += frame.origin.y;
    if (CGImage* contents = layer->contents()) {
        Source* source = sourceOf(contents, layer->isOpaque());
        source->shown = true;
        const int left = static_cast<int>(std::lround(x));
        const int top = static_cast<int>(std::lround(y));
        const auto width = static_cast<int>(std::min<double>(static_cast<double>(CGImageGetWidth(contents)), frame.size.width));
        const auto height = static_cast<int>(std::min<double>(static_cast<double>(CGImageGetHeight(contents)), frame.size.height));
        if (source->image) {
            pixman_image_composite32(layer->isOpaque() ? PIXMAN_OP_SRC : PIXMAN_OP_OVER, source->image.get(), nullptr,
                                     cg::destinationOf(*destination_), 0, 0, 0, 0, left, top, width, height);
        } else if (width > 0 && height > 0) {
            // A layout pixman does not read in place: its pixels at their size,
            // clipped to the frame, in the bitmap's y-up coordinates.
            const auto fullWidth = static_cast<CGFloat>(CGImageGetWidth(contents));
            const auto fullHeight = static_cast<CGFloat>(CGImageGetHeight(contents));
            CGContextDrawImage(destination_, CGRectMake(static_cast<CGFloat>(left), static_cast<CGFloat>(height_ - top) - fullHeight, fullWidth, fullHeight), contents);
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
    const std::string partial = path + ".partial";
    cairo_status_t status = cairo_surface_write_to_png(surface, partial.c_str());
    cairo_surface_destroy(surface);
    if (status != CAIRO_STATUS_SUCCESS) {
        std::remove(partial.c_str());
        failure = cairo_status_to_string(status);
        return false;
    }
    if (std::rename(partial.c_str(), path.c_str()) != 0) {
        failure = std::strerror(errno);
        std::remove(partial.c_str());
        return false;
    }
    return true;
}
