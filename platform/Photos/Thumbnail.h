#pragma once
// A photo's thumbnail as the picker draws it: 32-bit words, alpha in the top
// byte, premultiplied (cairo's ARGB32), rows of `width` words, top row first.

#include "CoreGraphics/CGImage.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace photos {

// The side the desktop's file managers use for "normal" thumbnails.
constexpr std::size_t thumbnailSize = 128;

struct Thumbnail {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;

    bool empty() const { return pixels.empty(); }
};

// The image drawn into a thumbnail of its own size; none (empty) for no image.
Thumbnail thumbnailOf(CGImageRef image);

}
