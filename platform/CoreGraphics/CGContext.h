#pragma once
// A drawing context over a bitmap: 8-bit RGB components in 32-bit pixels,
// premultiplied alpha or none, in memory its maker owns (see
// CGBitmapContext.h). Its coordinates are those of a bitmap context: the
// origin at the bottom-left corner, y up, one unit a pixel.

#include "CoreGraphics/CGColorSpace.h"
#include "CoreGraphics/CGGeometry.h"
#include "CoreGraphics/CGImage.h"
#include "Foundation/NSObject.h"

#include <cstddef>
#include <memory>

class CGContext : public NSObject {
public:
    CGContext();
    // False for a layout the context cannot draw into (see CGBitmapContextCreate).
    bool initWithBitmap(void* data, std::size_t width, std::size_t height, std::size_t bitsPerComponent,
                        std::size_t bytesPerRow, CGColorSpaceRef space, CGBitmapInfo info);

    void* data() const { return data_; }
    std::size_t width() const { return width_; }
    std::size_t height() const { return height_; }
    std::size_t bytesPerRow() const { return bytesPerRow_; }
    CGColorSpaceRef colorSpace() const { return colorSpace_; }
    CGBitmapInfo bitmapInfo() const { return bitmapInfo_; }

    struct Host;   // the drawing libraries' state, known only to platform code
    Host& host() const { return *host_; }

protected:
    ~CGContext() override;

private:
    void* data_ = nullptr;
    std::size_t width_ = 0;
    std::size_t height_ = 0;
    std::size_t bytesPerRow_ = 0;
    Ref<CGColorSpace> colorSpace_;
    CGBitmapInfo bitmapInfo_ = 0;
    std::unique_ptr<Host> host_;
};

using CGContextRef = CGContext*;

// Draws the whole image stretched over the rectangle, each axis on its own,
// blended over what the bitmap holds (an opaque image replaces it). Smooth
// when enlarging; averaging every pixel it covers when shrinking.
void CGContextDrawImage(CGContextRef context, CGRect rect, CGImageRef image);

// Gives up the caller's reference and leaves it empty.
void CGContextRelease(Ref<CGContext>& context);
