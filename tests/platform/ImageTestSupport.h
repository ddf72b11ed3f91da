#pragma once
// Decoding test images and reading their pixels back.

#include "ImageEncoders.h"

#include "CoreGraphics/CGImage.h"
#include "ImageIO/CGImageSource.h"

#include <string>

Ref<CGImageSource> sourceOf(const Bytes& file);
// The whole image, or none with the reason in `failure`.
Ref<CGImage> decodeWhole(const Bytes& file, std::string* failure = nullptr, std::string* warning = nullptr);
Ref<CGImage> decodeThumbnail(const Bytes& file, std::size_t maxPixelSize);

// The pixel's four bytes as stored (RGBA or RGBX order, premultiplied).
Colour pixelAt(CGImage* image, std::size_t x, std::size_t y);
// Each quadrant's middle pixel against the expected colours, within `tolerance` a component.
void expectQuadrants(CGImage* image, const Quadrants& expected, int tolerance);
