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
// And for "large" ones.
constexpr std::size_t largeThumbnailSize = 256;

// The two sizes of the shared cache, each in a folder named after it.
enum class ThumbnailKind { normal, large };

constexpr std::size_t sideOf(ThumbnailKind kind)
{
    return kind == ThumbnailKind::large ? largeThumbnailSize : thumbnailSize;
}
constexpr const char* folderNameOf(ThumbnailKind kind)
{
    return kind == ThumbnailKind::large ? "large" : "normal";
}
// The smallest kind whose side covers a square of that many pixels: a
// thumbnail is not stretched where a larger one is there to be had.
constexpr ThumbnailKind kindFor(double pixels)
{
    return pixels > static_cast<double>(thumbnailSize) ? ThumbnailKind::large : ThumbnailKind::normal;
}

struct Thumbnail {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;

    bool empty() const { return pixels.empty(); }
};

// The image drawn into a thumbnail of its own size; none (empty) for no image.
Thumbnail thumbnailOf(CGImageRef image);

}
