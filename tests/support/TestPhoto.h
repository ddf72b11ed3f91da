#pragma once
// A small photo made in memory, with every pixel known, in BGRX (32-bit
// little-endian pixels, the fourth byte unused): not the layout the photo
// decoders give (RGBX), so that a saved photo shows its layout was read.

#include "PNGImage.h"
#include "UIKit/UIImage.h"

#include <vector>

struct TestPhoto {
    Ref<UIImage> image;
    std::vector<RGBA> pixels;   // what it shows, rows top first, opaque

    // Different seeds give different pixels.
    static TestPhoto make(std::size_t width, std::size_t height, unsigned seed = 0);
    // The same with a grain that no compression takes away, for a file of
    // about three bytes a pixel.
    static TestPhoto makeGrainy(std::size_t width, std::size_t height, unsigned seed = 0);
};
