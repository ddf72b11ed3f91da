#pragma once
// Photo-like test pictures (smooth shading and fine detail, so that every
// filter tap shows) in each format, and drawing an image into an RGBA
// bitmap of any size.

#include "ImageEncoders.h"

#include "CoreGraphics/CGImage.h"

#include <cstddef>
#include <vector>

// width x height pixels of `components` bytes (1: grey, 3: RGB, 4: RGBA with varying alpha).
Bytes photoPixels(std::size_t width, std::size_t height, int components);

// The image stretched over a premultiplied RGBA bitmap of width x height, bands as CGContextDrawImage splits them.
std::vector<std::uint8_t> drawnInto(CGImage* image, std::size_t width, std::size_t height);
