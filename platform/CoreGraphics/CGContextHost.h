#pragma once
// Platform-only: the cairo state behind a CGContext.

#include "CoreGraphics/CGContext.h"

#include <cairo.h>

struct CGContext::Host {
    cairo_surface_t* surface = nullptr;
    cairo_t* cairo = nullptr;
};

inline cairo_t* CGContextCairo(const CGContext* context)
{
    return context->host().cairo;
}
