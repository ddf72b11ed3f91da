#pragma once
// A bitmap image: width x height pixels in rows, top row first, in a layout
// the image describes (bits per component and per pixel, bytes per row,
// colour space, where alpha sits and whether it is premultiplied).
//
// An image never changes once made. Making one takes over a pixel buffer;
// the image checks that the layout is one it knows and that the buffer holds
// every row before it accepts it.

#include "CoreGraphics/CGColorSpace.h"
#include "Foundation/NSObject.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>

enum CGImageAlphaInfo : std::uint32_t {
    kCGImageAlphaNone = 0,                 // no alpha
    kCGImageAlphaPremultipliedLast = 1,    // RGBA, colour premultiplied
    kCGImageAlphaPremultipliedFirst = 2,   // ARGB, colour premultiplied
    kCGImageAlphaLast = 3,                 // RGBA, straight colour
    kCGImageAlphaFirst = 4,                // ARGB, straight colour
    kCGImageAlphaNoneSkipLast = 5,         // RGBX
    kCGImageAlphaNoneSkipFirst = 6,        // XRGB
    kCGImageAlphaOnly = 7,
};

using CGBitmapInfo = std::uint32_t;
constexpr CGBitmapInfo kCGBitmapAlphaInfoMask = 0x1F;
constexpr CGBitmapInfo kCGBitmapByteOrderMask = 0x7000;
constexpr CGBitmapInfo kCGBitmapByteOrderDefault = 0;        // components in memory order
constexpr CGBitmapInfo kCGBitmapByteOrder32Little = 2 << 12;  // each 32-bit pixel a little-endian word
constexpr CGBitmapInfo kCGBitmapByteOrder32Big = 4 << 12;
// The byte order of a 32-bit word on this machine.
constexpr CGBitmapInfo kCGBitmapByteOrder32Host =
    std::endian::native == std::endian::little ? kCGBitmapByteOrder32Little : kCGBitmapByteOrder32Big;

// An owned block of pixel bytes, left unset when allocated (a photo's
// decoder writes every byte).
class CGPixelBuffer {
public:
    CGPixelBuffer() = default;
    // None (empty) when the memory is not there.
    static CGPixelBuffer allocate(std::size_t size);

    std::uint8_t* data() { return bytes_.get(); }
    const std::uint8_t* data() const { return bytes_.get(); }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

private:
    std::unique_ptr<std::uint8_t[]> bytes_;
    std::size_t size_ = 0;
};

struct CGImageLayout {
    std::size_t width = 0;
    std::size_t height = 0;
    std::size_t bitsPerComponent = 8;
    std::size_t bitsPerPixel = 32;
    std::size_t bytesPerRow = 0;
    Ref<CGColorSpace> colorSpace;
    CGBitmapInfo bitmapInfo = kCGImageAlphaPremultipliedLast;
};

class CGImage : public NSObject {
public:
    // Takes over the pixels when the layout is one of these, 8 bits a
    // component, and the buffer holds height x bytesPerRow bytes:
    //  - RGB, 32 bits a pixel, any alpha info but None and Only, either byte order;
    //  - grey, 8 bits a pixel (alpha None) or 16 (grey then alpha: Last or PremultipliedLast);
    //  - indexed over RGB, 8 bits a pixel, alpha None.
    bool initWithPixels(CGImageLayout layout, CGPixelBuffer pixels);

    const CGImageLayout& layout() const { return layout_; }
    const std::uint8_t* pixels() const { return pixels_.data(); }
    const std::uint8_t* row(std::size_t y) const { return pixels_.data() + y * layout_.bytesPerRow; }

    // Platform-only: the pixels of an image its maker keeps filling in place
    // (a layer's contents, drawn or presented again and again into one
    // buffer). Whoever holds such an image sees each new frame.
    std::uint8_t* mutablePixels() { return pixels_.data(); }

protected:
    ~CGImage() override = default;

private:
    CGImageLayout layout_;
    CGPixelBuffer pixels_;
};

using CGImageRef = CGImage*;

// Platform-only: an image of width x height pixels of 8-bit RGB in 32 bits,
// in the alpha info and byte order given, rows width x 4 bytes apart, every
// byte 0 (transparent black); none when the layout is not one an image
// takes or the memory is not there.
Ref<CGImage> CGImageCreateCleared(std::size_t width, std::size_t height, CGBitmapInfo info);

// Every getter answers 0 or none for no image.
std::size_t CGImageGetWidth(CGImageRef image);
std::size_t CGImageGetHeight(CGImageRef image);
std::size_t CGImageGetBitsPerComponent(CGImageRef image);
std::size_t CGImageGetBitsPerPixel(CGImageRef image);
std::size_t CGImageGetBytesPerRow(CGImageRef image);
CGColorSpaceRef CGImageGetColorSpace(CGImageRef image);
CGBitmapInfo CGImageGetBitmapInfo(CGImageRef image);
CGImageAlphaInfo CGImageGetAlphaInfo(CGImageRef image);
