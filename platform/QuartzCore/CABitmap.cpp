/*
 * Gives a bitmap zeroed storage of four bytes a pixel when its size or format changes; negative
 * sides count as zero.
 */
#include "QuartzCore/CABitmap.h"

void CABitmap::resize(int width, int height, Format format)
{
    if (width < 0)
        width = 0;
    if (height < 0)
        height = 0;
    if (width == width_ && height == height_ && format == format_)
        return;
    // Dropped first: it looks into the storage that assign may free.
    hostImage_.reset();
    width_ = width;
    height_ = height;
    format_ = format;
    pixels_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 0);
}
