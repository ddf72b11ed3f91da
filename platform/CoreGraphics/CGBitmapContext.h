#pragma once
// Bitmap contexts: a CGContext over pixel memory that the caller owns and
// keeps while the context lives.

#include "CoreGraphics/CGContext.h"

// A context over height rows of width pixels, bytesPerRow apart, or none
// unless all of these hold: data is there and 32-bit aligned; width and
// height are not 0; 8 bits a component; an RGB colour space; alpha info
// PremultipliedLast, PremultipliedFirst, NoneSkipLast or NoneSkipFirst, in
// the default, 32Little or 32Big byte order; bytesPerRow at least width x 4
// and a whole number of 32-bit words; every size small enough for the
// drawing library (rows of at most 2^31 - 1 bytes, at most 2^31 - 1 rows).
Ref<CGContext> CGBitmapContextCreate(void* data, std::size_t width, std::size_t height, std::size_t bitsPerComponent,
                                     std::size_t bytesPerRow, CGColorSpaceRef space, CGBitmapInfo bitmapInfo);

// Every getter answers 0 or none for no context.
void* CGBitmapContextGetData(CGContextRef context);
std::size_t CGBitmapContextGetWidth(CGContextRef context);
std::size_t CGBitmapContextGetHeight(CGContextRef context);
std::size_t CGBitmapContextGetBytesPerRow(CGContextRef context);
CGColorSpaceRef CGBitmapContextGetColorSpace(CGContextRef context);
CGBitmapInfo CGBitmapContextGetBitmapInfo(CGContextRef context);
