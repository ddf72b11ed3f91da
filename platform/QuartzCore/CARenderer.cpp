/*
 * Composes the layer tree into one buffer of 32-bit words in two walks over the same order. The
 * first, findCover, numbers the visible layers that have contents and notes the last opaque one
 * that fills the screen; the second, composite, draws from that number on. Both take their pixman
 * images from sources_, which render marks and sweeps so that an image lasts from frame to frame
 * while its contents stay in the tree. writePNG encodes the buffer as the last render left it.
 */
#include "QuartzCore/CARenderer.h"

#include "CoreGraphics/CGBitmapContext.h"
#include "CoreGraphics/CGImagePixman.h"
#include "Foundation/StagedFile.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// Matches layouts with and without alpha alike: the type tells only the order of the colours, and
// the copy below ignores the source's alpha.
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
    if (!isWordType(source, PIXMAN_TYPE_ABGR) || !isWordType(destination, PIXMAN_TYPE_ARGB))
        return false;
    const int firstX = std::max(left, 0);
    // The end is bounded by the frame, the source and the screen. With left -3 the loop starts at
    // screen column 0 and reads from source column 3.
    const int endX = std::min({left + width, left + pixman_image_get_width(source), pixman_image_get_width(destination)});
    const int firstY = std::max(top, 0);
    const int endY = std::min({top + height, top + pixman_image_get_height(source), pixman_image_get_height(destination)});
    // pixman gives strides in bytes, so rows are stepped through byte pointers and only then read
    // as words.
    const auto* from = reinterpret_cast<const std::uint8_t*>(pixman_image_get_data(source));
    auto* to = reinterpret_cast<std::uint8_t*>(pixman_image_get_data(destination));
    const auto fromStride = static_cast<std::ptrdiff_t>(pixman_image_get_stride(source));
    const auto toStride = static_cast<std::ptrdiff_t>(pixman_image_get_stride(destination));
    for (int y = firstY; y < endY; ++y) {
        const auto* in = reinterpret_cast<const std::uint32_t*>(from + (y - top) * fromStride) + (firstX - left);
        auto* out = reinterpret_cast<std::uint32_t*>(to + y * toStride) + firstX;
        for (int x = 0; x < endX - firstX; ++x) {
            const std::uint32_t p = in[x];
            // Red and blue change places, green stays and alpha is forced to full: 0x80332211
            // becomes 0xFF112233.
            out[x] = 0xFF000000u | (p & 0x0000FF00u) | ((p & 0xFFu) << 16) | ((p >> 16) & 0xFFu);
        }
    }
    // True even when clipping left nothing to copy, so that the caller does not draw the layer a
    // second time.
    return true;
}

// Where a layer's pixels go on the screen: its contents from its position,
// clipped to its frame.
struct Placement {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

// Positions are rounded to the nearest pixel, sizes cut down to whole ones. Contents 100 wide in a
// frame 80.5 wide give 80; contents 64 wide there stay 64, as nothing is stretched.
Placement placementOf(const CALayer* layer, CGImage* contents, double x, double y)
{
    const CGRect frame = layer->frame();
    return {static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)),
            static_cast<int>(std::min<double>(static_cast<double>(CGImageGetWidth(contents)), frame.size.width)),
            static_cast<int>(std::min<double>(static_cast<double>(CGImageGetHeight(contents)), frame.size.height))};
}

}

// The reference keeps alive the pixels that image reads in place, and keeps their address from
// being reused, so sourceOf can compare pointers. As the later member, image is destroyed before
// contents.
struct CARenderer::Source {
    Ref<CGImage> contents;
    bool opaque = false;
    cg::PixmanImage image;   // none: drawn through CGContextDrawImage
    bool shown = false;      // in the screen being composed
};

// Defined here, where Source is complete, because destroying sources_ needs its full type.
CARenderer::CARenderer() = default;
CARenderer::~CARenderer() = default;

void CARenderer::render(const CALayer* root, int width, int height)
{
    // destination_ draws straight into pixels_, so both are replaced together; at an unchanged
    // size they are reused.
    if (width != width_ || height != height_ || !destination_) {
        width_ = std::max(width, 0);
        height_ = std::max(height, 0);
        pixels_.assign(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), 0);
        destination_ = CGBitmapContextCreate(pixels_.data(), static_cast<std::size_t>(width_),
                                             static_cast<std::size_t>(height_), 8, static_cast<std::size_t>(width_) * 4,
                                             CGColorSpaceCreateDeviceRGB(),
                                             kCGImageAlphaPremultipliedFirst | kCGBitmapByteOrder32Host);
    }
    // Marks are cleared here, set during the walks and swept at the end of the frame.
    for (const std::unique_ptr<Source>& source : sources_)
        source->shown = false;
    std::size_t layers = 0;
    std::optional<std::size_t> cover;
    if (root && destination_)
        findCover(root, 0.0, 0.0, layers, cover);
    // With a cover every pixel is overwritten, so the black fill can be skipped.
    if (!cover)
        std::fill(pixels_.begin(), pixels_.end(), 0xFF000000u);
    composing_ = 0;
    // With contents numbered 0, 1 and 2 and a cover at 1, number 0 is skipped; without a cover
    // drawing starts at 0.
    firstComposed_ = cover.value_or(0);
    if (root && destination_)
        composite(root, 0.0, 0.0);
    std::erase_if(sources_, [](const std::unique_ptr<Source>& source) { return !source->shown; });
}

// The opaque flag is part of the match because the pixman image is made for it: one CGImage shown
// by an opaque and a blended layer has two sources.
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

// Must visit layers exactly as composite does, or the numbers would point at different layers. A
// hidden layer takes its whole subtree with it, uncounted.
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
        const Placement at = placementOf(layer, contents, x, y);
        // A later match replaces an earlier one, since it hides that too. On a screen 320 wide, a
        // layer at -10 must be at least 330 wide to cover.
        if (layer->isOpaque() && source->image && at.left <= 0 && at.top <= 0 && at.left + at.width >= width_ &&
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
    // The counter moves only for layers with contents, as in findCover. A covered layer is not
    // drawn, but its sublayers are still visited.
    if (contents && composing_++ >= firstComposed_) {
        Source* source = sourceOf(contents, layer->isOpaque());
        source->shown = true;
        const auto [left, top, width, height] = placementOf(layer, contents, x, y);
        if (source->image) {
            pixman_image_t* screen = cg::destinationOf(*destination_);
            // Opaque layers try the fast swap first; other layouts are replaced through SRC, and
            // layers that are not opaque are blended with OVER.
            if (!layer->isOpaque() ||
                !copyOpaqueSwappingRedAndBlue(source->image.get(), screen, left, top, width, height))
                pixman_image_composite32(layer->isOpaque() ? PIXMAN_OP_SRC : PIXMAN_OP_OVER, source->image.get(), nullptr,
                                         screen, 0, 0, 0, 0, left, top, width, height);
        } else if (width > 0 && height > 0) {
            // A layout pixman does not read in place: its pixels at their size,
            // clipped to the frame, in the bitmap's y-up coordinates.
            const auto fullWidth = static_cast<CGFloat>(CGImageGetWidth(contents));
            const auto fullHeight = static_cast<CGFloat>(CGImageGetHeight(contents));
            // The y given is the image's lower edge: on a screen 480 high, an image 100 high at
            // top 20 starts at 480 - 20 - 100 = 360.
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
    // Empty before the first render, and after one with a zero side.
    if (pixels_.empty()) {
        failure = "nothing has been shown yet";
        return false;
    }
    // cairo asks for a mutable pointer, but encoding only reads the pixels. The surface borrows
    // them, and is destroyed on both ways out.
    cairo_surface_t* surface = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(const_cast<std::uint32_t*>(pixels_.data())), CAIRO_FORMAT_ARGB32, width_,
        height_, width_ * 4);
    // Ours to write, not cairo's, so that a failure says the system's reason
    // (cairo's own writer keeps only that it failed).
    std::unique_ptr<StagedFile> file = StagedFile::create(path, failure);
    if (!file) {
        cairo_surface_destroy(surface);
        return false;
    }
    const cairo_status_t status = cairo_surface_write_to_png_stream(
        surface,
        [](void* closure, const unsigned char* data, unsigned int length) {
            // An error status makes cairo stop encoding at the first write that fails.
            return static_cast<StagedFile*>(closure)->write(data, length) ? CAIRO_STATUS_SUCCESS
                                                                          : CAIRO_STATUS_WRITE_ERROR;
        },
        file.get());
    cairo_surface_destroy(surface);
    // Committed only once the whole PNG has been encoded and written.
    if (status == CAIRO_STATUS_SUCCESS && file->commit())
        return true;
    // The file's own reason comes first; cairo's is used when the encoding failed without a file
    // error.
    failure = !file->failure().empty() ? file->failure() : cairo_status_to_string(status);
    return false;
}
