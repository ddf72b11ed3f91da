/*
 * Turns a layer tree into one buffer of pixels in two walks over the same order. The first,
 * findCover, numbers the layers with contents and finds the last opaque one that fills the screen;
 * the second, composite, draws from that number on, each layer by the cheapest way its pixel
 * layout and scale permit. Both walks share a cache of pixman views, from which render drops those
 * no layer used this time. The finished buffer is lent out as it is, shrunk to one pixel a point
 * on request, or written as PNG.
 */
#include "QuartzCore/CARenderer.h"

#include "CoreGraphics/CGBitmapContext.h"
#include "CoreGraphics/CGImagePixman.h"
#include "Foundation/StagedFile.h"
#include "QuartzCore/ContentsScale.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>

namespace {

// Looks at the pixel size and channel order only, so a format with an alpha byte and one with that
// byte unused both pass.
bool isWordType(pixman_image_t* image, int type)
{
    const pixman_format_code_t format = pixman_image_get_format(image);
    return PIXMAN_FORMAT_BPP(format) == 32 && PIXMAN_FORMAT_TYPE(format) == type;
}

// An opaque layer of words with red in the low byte (bytes red, green, blue,
// alpha, as OpenGL ES reads back) onto the screen's words with blue there.
// pixman has no fast path for this swap: it goes pixel by pixel through its
// general one. This loop the compiler makes vector code of. False when the
// layouts are not these.
bool copyOpaqueSwappingRedAndBlue(pixman_image_t* source, pixman_image_t* destination, int left, int top, int width,
                                  int height)
{
    // Tested before anything is written, so that on false the caller can draw the same area
    // through pixman instead.
    if (!isWordType(source, PIXMAN_TYPE_ABGR) || !isWordType(destination, PIXMAN_TYPE_ARGB))
        return false;
    const int firstX = std::max(left, 0);
    // Clipped to the asked width, the source and the screen at once. With left -10, width and
    // source 100 and a screen of 320, columns 0 to 89 are written, read from source column 10 on.
    // A layer wholly off the screen gives an end at or before the start, and the loops do nothing.
    const int endX = std::min({left + width, left + pixman_image_get_width(source), pixman_image_get_width(destination)});
    const int firstY = std::max(top, 0);
    const int endY = std::min({top + height, top + pixman_image_get_height(source), pixman_image_get_height(destination)});
    const auto* from = reinterpret_cast<const std::uint8_t*>(pixman_image_get_data(source));
    auto* to = reinterpret_cast<std::uint8_t*>(pixman_image_get_data(destination));
    // pixman gives strides in bytes, hence the byte pointers; rows are cast to words only once
    // their start is found.
    const auto fromStride = static_cast<std::ptrdiff_t>(pixman_image_get_stride(source));
    const auto toStride = static_cast<std::ptrdiff_t>(pixman_image_get_stride(destination));
    for (int y = firstY; y < endY; ++y) {
        const auto* in = reinterpret_cast<const std::uint32_t*>(from + (y - top) * fromStride) + (firstX - left);
        auto* out = reinterpret_cast<std::uint32_t*>(to + y * toStride) + firstX;
        for (int x = 0; x < endX - firstX; ++x) {
            const std::uint32_t p = in[x];
            // 0xFF112233 becomes 0xFF332211: green stays, the outer two colours change places. The
            // top byte is set to 0xFF whatever the source holds, since the layer is declared
            // opaque and its alpha may be anything.
            out[x] = 0xFF000000u | (p & 0x0000FF00u) | ((p & 0xFFu) << 16) | ((p >> 16) & 0xFFu);
        }
    }
    return true;
}

// Where a layer's pixels go on the screen: its contents from its position,
// clipped to its frame. Contents drawn at another scale than the screen's
// (a renderbuffer not yet presented since the scale changed) are stretched
// over the frame instead.
struct Placement {
    // In screen pixels from the top left; negative when the layer begins above or left of the
    // screen.
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    bool stretched = false;
};

// x and y are the layer's position in points, summed over its superlayers. At scale 2 a frame of
// 100 x 50 expects contents of 200 x 100, which are placed as they are; contents of 100 x 50 are
// stretched to 200 x 100. At scale 1 nothing is stretched: larger contents are cut at the frame,
// smaller ones leave the rest of it untouched.
Placement placementOf(const CALayer* layer, CGImage* contents, double x, double y, CGFloat scale)
{
    const CGRect frame = layer->frame();
    const auto contentsWidth = static_cast<double>(CGImageGetWidth(contents));
    const auto contentsHeight = static_cast<double>(CGImageGetHeight(contents));
    const int left = static_cast<int>(qc::pixelOffsetFor(x, scale));
    const int top = static_cast<int>(qc::pixelOffsetFor(y, scale));
    if (scale != 1 && (CGImageGetWidth(contents) != qc::pixelsFor(frame.size.width, scale) ||
                       CGImageGetHeight(contents) != qc::pixelsFor(frame.size.height, scale)))
        return {left, top, static_cast<int>(qc::pixelsFor(frame.size.width, scale)),
                static_cast<int>(qc::pixelsFor(frame.size.height, scale)), true};
    return {left, top, static_cast<int>(std::min<double>(contentsWidth, frame.size.width * scale)),
            static_cast<int>(std::min<double>(contentsHeight, frame.size.height * scale)), false};
}

// Wraps the pixels without copying them, so they must outlive the surface, which the caller
// destroys. The const is cast away because cairo takes a writable pointer even for a surface that
// is only read.
cairo_surface_t* surfaceOver(const backend::ScreenImage& image)
{
    return cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(const_cast<std::uint32_t*>(image.pixels)), CAIRO_FORMAT_ARGB32, image.width,
        image.height, image.stride);
}

}

struct CARenderer::Source {
    // Holding the image keeps its address from being reused, so comparing pointers in sourceOf
    // cannot mistake a new image for an old one.
    Ref<CGImage> contents;
    bool opaque = false;
    cg::PixmanImage image;   // none: drawn through CGContextDrawImage
    bool shown = false;      // in the screen being composed
};

CARenderer::CARenderer() = default;
CARenderer::~CARenderer() = default;

void CARenderer::render(const CALayer* root, int width, int height, CGFloat scale)
{
    pointsWidth_ = std::max(width, 0);
    pointsHeight_ = std::max(height, 0);
    // Zero, negative and NaN scales all fall back to 1, which also keeps later divisions and
    // comparisons meaningful.
    scale_ = scale > 0 ? scale : 1;
    pointPixelsStale_ = true;
    width = static_cast<int>(qc::pixelsFor(static_cast<CGFloat>(pointsWidth_), scale_));
    height = static_cast<int>(qc::pixelsFor(static_cast<CGFloat>(pointsHeight_), scale_));
    // destination_ draws straight into pixels_, so it is made anew whenever the buffer is, and
    // tried again if there is none yet.
    if (width != width_ || height != height_ || !destination_) {
        width_ = width;
        height_ = height;
        pixels_.assign(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), 0);
        destination_ = CGBitmapContextCreate(pixels_.data(), static_cast<std::size_t>(width_),
                                             static_cast<std::size_t>(height_), 8, static_cast<std::size_t>(width_) * 4,
                                             CGColorSpaceCreateDeviceRGB(),
                                             kCGImageAlphaPremultipliedFirst | kCGBitmapByteOrder32Host);
    }
    // Views are unmarked here, marked again by the walks, and those left unmarked are dropped at
    // the end, releasing their images.
    for (const std::unique_ptr<Source>& source : sources_)
        source->shown = false;
    std::size_t layers = 0;
    std::optional<std::size_t> cover;
    if (root && destination_)
        findCover(root, 0.0, 0.0, layers, cover);
    // With a cover the fill is left out, as that layer overwrites every pixel; without one, the
    // last frame would show through the gaps.
    if (!cover)
        std::fill(pixels_.begin(), pixels_.end(), 0xFF000000u);
    composing_ = 0;
    firstComposed_ = cover.value_or(0);
    if (root && destination_)
        composite(root, 0.0, 0.0);
    std::erase_if(sources_, [](const std::unique_ptr<Source>& source) { return !source->shown; });
}

// One image may be shown by both an opaque and a translucent layer, and each needs its own view,
// so both values make the key. The pointer returned survives growth of the list, because the
// entries are held by unique_ptr, until render drops unused ones.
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

// index runs on through the recursion and must count exactly as composite does: hidden layers
// skipped with their sublayers, layers without contents not counted. A later match replaces an
// earlier one. With a backdrop 0, an opaque full-screen layer 1 and a button 2, cover is 1 and
// only the backdrop is left out.
void CARenderer::findCover(const CALayer* layer, double x, double y, std::size_t& index,
                           std::optional<std::size_t>& cover)
{
    if (layer->isHidden())
        return;
    x += layer->frame().origin.x;
    y += layer->frame().origin.y;
    if (CGImage* contents = layer->contents()) {
        // Only what pixman copies whole covers: CGContextDrawImage blends.
        Source* source = sourceOf(contents, layer->isOpaque());
        source->shown = true;   // kept while the layer is in the tree, shown or covered
        const Placement at = placementOf(layer, contents, x, y, scale_);
        // All four edges must reach the screen's. On a screen 640 wide, left -20 needs a width of
        // at least 660.
        if (layer->isOpaque() && source->image && !at.stretched && at.left <= 0 && at.top <= 0 && at.left + at.width >= width_ &&
            at.top + at.height >= height_)
            cover = index;
        ++index;
    }
    for (const Ref<CALayer>& sublayer : layer->sublayers())
        findCover(sublayer, x, y, index, cover);
}

void CARenderer::composite(const CALayer* layer, double x, double y)
{
    if (layer->isHidden())
        return;
    x += layer->frame().origin.x;
    y += layer->frame().origin.y;
    CGImage* contents = layer->contents();
    // The count goes up only for layers with contents, thanks to the order of the test. A covered
    // layer still has its sublayers visited, since they are drawn later and may lie above the
    // cover.
    if (contents && composing_++ >= firstComposed_) {
        Source* source = sourceOf(contents, layer->isOpaque());
        source->shown = true;
        const auto [left, top, width, height, stretched] = placementOf(layer, contents, x, y, scale_);
        if (stretched) {
            // The context's y runs upwards, so the rectangle starts at its bottom edge: on a
            // screen 960 high, top 100 and height 200 give y 660.
            CGContextDrawImage(destination_, CGRectMake(static_cast<CGFloat>(left), static_cast<CGFloat>(height_ - top - height),
                                                        static_cast<CGFloat>(width), static_cast<CGFloat>(height)),
                               contents);
        } else if (source->image) {
            pixman_image_t* screen = cg::destinationOf(*destination_);
            // An opaque layer replaces what is below it, by the swapping loop if the layouts suit
            // and by pixman otherwise; any other layer is blended over.
            if (!layer->isOpaque() ||
                !copyOpaqueSwappingRedAndBlue(source->image.get(), screen, left, top, width, height))
                pixman_image_composite32(layer->isOpaque() ? PIXMAN_OP_SRC : PIXMAN_OP_OVER, source->image.get(), nullptr,
                                         screen, 0, 0, 0, 0, left, top, width, height);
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

// Lends the renderer's own buffer: a later render draws over it, or reallocates it when the size
// changes.
backend::ScreenImage CARenderer::image() const
{
    return backend::ScreenImage{pixels_.data(), width_, height_, width_ * 4};
}

// The shrunk image is made on the first request after a render and lent again until the next one.
backend::ScreenImage CARenderer::imageInPoints()
{
    if (scale_ == 1 || pixels_.empty())
        return image();
    const backend::ScreenImage points{pointPixels_.data(), pointsWidth_, pointsHeight_, pointsWidth_ * 4};
    if (!pointPixelsStale_)
        return points;
    // May move the buffer, so the image returned is built from the pointer read afterwards, not
    // from the one above.
    pointPixels_.assign(static_cast<std::size_t>(pointsWidth_) * static_cast<std::size_t>(pointsHeight_), 0);
    const backend::ScreenImage shrunk{pointPixels_.data(), pointsWidth_, pointsHeight_, pointsWidth_ * 4};
    cairo_surface_t* from = surfaceOver(image());
    cairo_surface_t* to = surfaceOver(shrunk);
    cairo_t* cairo = cairo_create(to);
    // Taken from the real sizes rather than 1 / scale, as those were rounded: 101 points at 1.5
    // are 152 pixels, and 101 / 152 fits them exactly where 1 / 1.5 would run past the edge.
    cairo_scale(cairo, static_cast<double>(pointsWidth_) / width_, static_cast<double>(pointsHeight_) / height_);
    cairo_set_source_surface(cairo, from, 0, 0);
    // cairo's good filter averages every pixel a smaller one covers.
    cairo_pattern_set_filter(cairo_get_source(cairo), CAIRO_FILTER_GOOD);
    cairo_set_operator(cairo, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cairo);
    cairo_destroy(cairo);
    cairo_surface_destroy(to);
    cairo_surface_destroy(from);
    pointPixelsStale_ = false;
    return shrunk;
}

bool CARenderer::writePNG(const std::string& path, std::string& failure)
{
    return writePNG(image(), path, failure);
}

bool CARenderer::writePNGInPoints(const std::string& path, std::string& failure)
{
    return writePNG(imageInPoints(), path, failure);
}

bool CARenderer::writePNG(const backend::ScreenImage& image, const std::string& path, std::string& failure)
{
    // An empty vector's data pointer need not be null, so the width is tested as well.
    if (!image.pixels || image.width <= 0) {
        failure = "nothing has been shown yet";
        return false;
    }
    cairo_surface_t* surface = surfaceOver(image);
    // Ours to write, not cairo's, so that a failure says the system's reason
    // (cairo's own writer keeps only that it failed).
    std::unique_ptr<StagedFile> file = StagedFile::create(path, failure);
    if (!file) {
        cairo_surface_destroy(surface);
        return false;
    }
    // The lambda captures nothing, as cairo wants a plain function pointer; the file reaches it
    // through the closure argument.
    const cairo_status_t status = cairo_surface_write_to_png_stream(
        surface,
        [](void* closure, const unsigned char* data, unsigned int length) {
            return static_cast<StagedFile*>(closure)->write(data, length) ? CAIRO_STATUS_SUCCESS
                                                                          : CAIRO_STATUS_WRITE_ERROR;
        },
        file.get());
    cairo_surface_destroy(surface);
    if (status == CAIRO_STATUS_SUCCESS && file->commit())
        return true;
    // When only the commit failed, cairo's status still says success, so the file's own reason
    // comes first.
    failure = !file->failure().empty() ? file->failure() : cairo_status_to_string(status);
    return false;
}
