#pragma once
// Small bitmap images that a test fills pixel by pixel.

#include "CoreGraphics/CGImage.h"

#include <cstddef>
#include <cstdint>
#include <functional>

using PixelFill = std::function<void(std::uint8_t* pixel, std::size_t x, std::size_t y)>;

// Rows bytesPerRow apart (0: just the pixels); the bytes past a row's
// pixels hold 0xEE, which drawing must never show.
Ref<CGImage> testImage(std::size_t width, std::size_t height, std::size_t bitsPerPixel, std::size_t bytesPerRow,
                       Ref<CGColorSpace> space, CGBitmapInfo info, const PixelFill& fill);
