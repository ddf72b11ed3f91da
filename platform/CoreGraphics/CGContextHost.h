#pragma once
// Platform-only: the drawing libraries behind a CGContext.

#include "CoreGraphics/CGContext.h"

#include <cairo.h>

// cairo over the context's pixels, made at the first call. Where cairo cannot
// draw the layout (only premultiplied ARGB and XRGB in host words can), a
// cairo in an error state, on which every drawing call does nothing.
// cairo's own coordinates: origin top-left, y down.
cairo_t* CGContextCairo(const CGContext* context);
