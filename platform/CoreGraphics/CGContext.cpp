/*
 * Puts a drawing context over the caller's pixel memory for two libraries, pixman and cairo.
 * initWithBitmap checks every argument and then wraps the memory in a pixman image; the cairo
 * context is made over the same memory when CGContextCairo is first called. Both live in the Host,
 * so drawing through either one lands in the same pixels, and both go when the Host does.
 */
#include "CoreGraphics/CGBitmapContext.h"
#include "CoreGraphics/CGContextHost.h"
#include "CoreGraphics/CGImagePixman.h"

#include <climits>
#include <cstdint>

// Owns the library objects but not the pixels. The surface and cairo stay null until cairo is
// first asked for.
struct CGContext::Host {
    pixman_image_t* pixels = nullptr;
    cairo_surface_t* surface = nullptr;
    cairo_t* cairo = nullptr;

    ~Host()
    {
        if (cairo)
            cairo_destroy(cairo);
        // The flush completes any pending drawing into the caller's memory, which outlives the
        // surface.
        if (surface) {
            cairo_surface_flush(surface);
            cairo_surface_destroy(surface);
        }
        if (pixels)
            pixman_image_unref(pixels);
    }
};

namespace {

// Accepts the four layouts with a fourth byte that is premultiplied alpha or ignored. Straight
// alpha and pixels without that byte are refused.
bool isContextAlpha(CGBitmapInfo info)
{
    switch (info & kCGBitmapAlphaInfoMask) {
    case kCGImageAlphaPremultipliedLast:
    case kCGImageAlphaPremultipliedFirst:
    case kCGImageAlphaNoneSkipLast:
    case kCGImageAlphaNoneSkipFirst:
        return true;
    default:
        return false;
    }
}

bool isContextByteOrder(CGBitmapInfo info)
{
    const CGBitmapInfo order = info & kCGBitmapByteOrderMask;
    return order == kCGBitmapByteOrderDefault || order == kCGBitmapByteOrder32Little ||
           order == kCGBitmapByteOrder32Big;
}

}

// Defined here, where Host is a complete type, so that host_ can be destroyed.
CGContext::CGContext() = default;
CGContext::~CGContext() = default;

bool CGContext::initWithBitmap(void* data, std::size_t width, std::size_t height, std::size_t bitsPerComponent,
                               std::size_t bytesPerRow, CGColorSpaceRef space, CGBitmapInfo info)
{
    if (!NSObject::init())
        return false;
    // Pixman takes the pixels as 32-bit words, so the address must be a multiple of 4.
    if (!data || reinterpret_cast<std::uintptr_t>(data) % alignof(std::uint32_t) != 0)
        return false;
    // A null space has the unknown model, so it is refused here too.
    if (bitsPerComponent != 8 || CGColorSpaceGetModel(space) != kCGColorSpaceModelRGB)
        return false;
    // Bits outside the two masks are refused rather than ignored.
    if (!isContextAlpha(info) || !isContextByteOrder(info) ||
        (info & ~(kCGBitmapAlphaInfoMask | kCGBitmapByteOrderMask)) != 0)
        return false;
    // Every size in 64 bits, and within pixman's int.
    constexpr std::uint64_t largest = INT_MAX;
    const std::uint64_t width64 = width, height64 = height, stride64 = bytesPerRow;
    // Once these pass, the casts to int below cannot overflow. A width of 100 needs a stride of at
    // least 400; 402 is refused as not a whole number of words, and 404 is accepted as padding.
    if (width64 == 0 || height64 == 0 || height64 > largest || width64 > largest / 4 || stride64 < width64 * 4 ||
        stride64 > largest || stride64 % 4 != 0)
        return false;
    const pixman_format_code_t format = cg::formatOf32(info);
    pixman_image_t* pixels = pixman_image_create_bits(format, static_cast<int>(width), static_cast<int>(height),
                                                      static_cast<std::uint32_t*>(data), static_cast<int>(bytesPerRow));
    if (!pixels)
        return false;
    // From here the Host owns the image and releases it with the context. No step before this
    // leaves anything to free.
    host_ = std::make_unique<Host>();
    host_->pixels = pixels;
    data_ = data;
    width_ = width;
    height_ = height;
    bytesPerRow_ = bytesPerRow;
    // The context holds a reference to the colour space, whereas data_ is a plain pointer to
    // memory the caller keeps.
    colorSpace_ = Ref<CGColorSpace>(space);
    bitmapInfo_ = info;
    return true;
}

// Lends the image without adding a reference. The context must have been initialised, or there is
// no Host to read.
pixman_image_t* cg::destinationOf(const CGContext& context)
{
    return context.host().pixels;
}

// Makes the cairo context on the first call and returns the same one afterwards. The Host keeps
// ownership, so callers must not destroy it.
cairo_t* CGContextCairo(const CGContext* context)
{
    CGContext::Host& host = context->host();
    if (host.cairo)
        return host.cairo;
    const pixman_format_code_t format = cg::formatOf32(context->bitmapInfo());
    // Stays invalid unless one of the two pixel formats below matches; other channel orders that
    // pixman accepts have no cairo format here.
    cairo_format_t cairoFormat = CAIRO_FORMAT_INVALID;
    if (format == PIXMAN_a8r8g8b8)
        cairoFormat = CAIRO_FORMAT_ARGB32;
    else if (format == PIXMAN_x8r8g8b8)
        cairoFormat = CAIRO_FORMAT_RGB24;
    if (cairoFormat != CAIRO_FORMAT_INVALID)
        host.surface = cairo_image_surface_create_for_data(
            static_cast<unsigned char*>(context->data()), cairoFormat, static_cast<int>(context->width()),
            static_cast<int>(context->height()), static_cast<int>(context->bytesPerRow()));
    else
        host.surface = cairo_image_surface_create(CAIRO_FORMAT_INVALID, 0, 0);   // an error surface
    // Cairo gives a context even for an error surface. It carries the error status and ignores
    // drawing, so callers get no null and can ask cairo_status.
    host.cairo = cairo_create(host.surface);
    return host.cairo;
}

Ref<CGContext> CGBitmapContextCreate(void* data, std::size_t width, std::size_t height, std::size_t bitsPerComponent,
                                     std::size_t bytesPerRow, CGColorSpaceRef space, CGBitmapInfo bitmapInfo)
{
    return make<CGContext>(&CGContext::initWithBitmap, data, width, height, bitsPerComponent, bytesPerRow, space,
                           bitmapInfo);
}

// Empties the caller's own reference; the context lives on while others hold it.
void CGContextRelease(Ref<CGContext>& context)
{
    context.reset();
}

void* CGBitmapContextGetData(CGContextRef context) { return context ? context->data() : nullptr; }
std::size_t CGBitmapContextGetWidth(CGContextRef context) { return context ? context->width() : 0; }
std::size_t CGBitmapContextGetHeight(CGContextRef context) { return context ? context->height() : 0; }
std::size_t CGBitmapContextGetBytesPerRow(CGContextRef context) { return context ? context->bytesPerRow() : 0; }
CGColorSpaceRef CGBitmapContextGetColorSpace(CGContextRef context) { return context ? context->colorSpace() : nullptr; }
CGBitmapInfo CGBitmapContextGetBitmapInfo(CGContextRef context) { return context ? context->bitmapInfo() : 0; }
