#pragma once
// Platform-only: bitmap layouts as pixman reads them, and pixman images over
// the pixels of a CGImage (in place where pixman reads the layout itself)
// and of a bitmap context.

#include "CoreGraphics/CGContext.h"
#include "CoreGraphics/CGImage.h"

#include <pixman.h>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace cg {

// The pixman format of 8-bit RGB in 32-bit pixels with this alpha info and
// byte order, premultiplied or without alpha; 0 for straight alpha.
pixman_format_code_t formatOf32(CGBitmapInfo info);

// The context's pixels, which drawing writes into.
pixman_image_t* destinationOf(const CGContext& context);

// True when every pixel of the layout is opaque.
bool isOpaque(const CGImageLayout& layout);

// A pixman image that owns what pixman reads through it (a palette).
class PixmanImage {
public:
    PixmanImage() = default;
    PixmanImage(pixman_image_t* image, std::unique_ptr<pixman_indexed_t> palette = nullptr);
    PixmanImage(PixmanImage&& other) noexcept;
    PixmanImage& operator=(PixmanImage&& other) noexcept;
    ~PixmanImage();

    pixman_image_t* get() const { return image_; }
    explicit operator bool() const { return image_ != nullptr; }

private:
    pixman_image_t* image_ = nullptr;
    std::unique_ptr<pixman_indexed_t> palette_;
};

// Rows [first, first + count) of the image read in place, or none when
// pixman cannot read the layout (straight alpha, grey with alpha, rows that
// are not whole 32-bit words apart). With ignoreAlpha every pixel reads as
// opaque.
PixmanImage directRows(const CGImage& image, std::size_t first, std::size_t count, bool ignoreAlpha = false);

// Rows [first, first + count) of any layout CGImage accepts, written as
// premultiplied PIXMAN_a8r8g8b8 words, `width` words a row.
void convertRows(const CGImage& image, std::size_t first, std::size_t count, std::uint32_t* out);

}
