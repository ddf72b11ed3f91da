#include "CoreGraphics/CGContextHost.h"

#include "QuartzCore/CABitmap.h"

Ref<CGContext> CGContext::contextOver(CABitmap& bitmap)
{
    if (bitmap.empty() || bitmap.format() != CABitmap::Format::argb32Premultiplied)
        return nullptr;
    cairo_surface_t* surface = cairo_image_surface_create_for_data(
        bitmap.data(), CAIRO_FORMAT_ARGB32, bitmap.width(), bitmap.height(), bitmap.stride());
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    Ref<CGContext> context = alloc<CGContext>();
    context->host_ = std::make_unique<Host>(Host{surface, cairo_create(surface)});
    return context;
}

CGContext::CGContext() = default;

CGContext::~CGContext()
{
    if (!host_)
        return;
    cairo_destroy(host_->cairo);
    cairo_surface_flush(host_->surface);
    cairo_surface_destroy(host_->surface);
}
