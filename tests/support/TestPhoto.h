#pragma once
// A small photo made in memory, laid out as a decoded photo is (BGRX: 32-bit
// little-endian pixels, the fourth byte unused), with every pixel known.

#include "PNGImage.h"
#include "UIKit/UIImage.h"

#include <vector>

struct TestPhoto {
    Ref<UIImage> image;
    std::vector<RGBA> pixels;   // what it shows, rows top first, opaque

    // Different seeds give different pixels.
    static TestPhoto make(std::size_t width, std::size_t height, unsigned seed = 0);
};
