#pragma once
// A bitmap image: width x height pixels in rows, top row first, in a layout
// the image describes (bits per component and per pixel, bytes per row,
// colour space, where alpha sits and whether it is premultiplied).
//
// An image never changes once made. Making one takes over a pixel buffer;
// the image checks that the layout is one it knows and that the buffer holds
// every row before it accepts it. An image may instead be backed by a
// decoder (a photo's file): it then holds no pixels until they are asked
// for, and drawing it streams its rows from the decoder (CGContextDrawImage).

#include "CoreGraphics/CGColorSpace.h"
#include "Foundation/NSObject.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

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
// decoder writes every byte), from the allocator the application's own
// buffers come from: one of many megabytes is then a mapping of its own
// at the same offset within a page as theirs, in huge pages where the
// system has them (Foundation/MemoryPages.h).
// How a pixel buffer's bytes go: freed, or unmapped when they were mapped.
struct CGPixelRelease {
    std::size_t mappedSize = 0;   // 0: allocated, not mapped
    void operator()(std::uint8_t* bytes) const;
};

class CGPixelBuffer {
public:
    CGPixelBuffer() = default;
    // None (empty) when the memory is not there.
    static CGPixelBuffer allocate(std::size_t size);
    // Platform-only: takes over `size` bytes mapped on their own (shared
    // memory another process wrote, say), unmapped when the buffer goes.
    static CGPixelBuffer adoptMapping(void* mapping, std::size_t size);

    std::uint8_t* data() { return bytes_.get(); }
    const std::uint8_t* data() const { return bytes_.get(); }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

private:
    std::unique_ptr<std::uint8_t[], CGPixelRelease> bytes_;
    std::size_t size_ = 0;
};

// Platform-only: rows of an image read from its decoder, top to bottom,
// once. Each read writes the next rows in the image's layout at the
// stream's own width (a stream may be a reduced copy of the image).
class CGImageRowStream {
public:
    virtual ~CGImageRowStream() = default;
    virtual std::size_t width() const = 0;
    virtual std::size_t height() const = 0;
    // Rows past those the decoder can give (a file that broke off) are
    // filled as the decoder fills missing rows.
    virtual void read(std::uint8_t* rows, std::size_t bytesPerRow, std::size_t count) = 0;
};

// Platform-only: where the pixels of an image backed by a decoder come from.
// Used by one thread at a time.
class CGImage;

class CGImageDecoder {
public:
    virtual ~CGImageDecoder() = default;
    // An image that holds every row, of the same sides and layout; none when
    // they cannot be had.
    virtual Ref<CGImage> decodeWhole() = 0;
    // The rows, for drawing over a destination of the sides given (the
    // decoder may reduce them where the destination is much smaller);
    // none where they cannot be streamed, and the whole image is decoded.
    virtual std::unique_ptr<CGImageRowStream> streamRows(std::size_t destinationWidth,
                                                         std::size_t destinationHeight) = 0;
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
    CGImage();   // with its decoding out of line
    // Takes over the pixels when the layout is one of these, 8 bits a
    // component, and the buffer holds height x bytesPerRow bytes:
    //  - RGB, 32 bits a pixel, any alpha info but None and Only, either byte order;
    //  - grey, 8 bits a pixel (alpha None) or 16 (grey then alpha: Last or PremultipliedLast);
    //  - indexed over RGB, 8 bits a pixel, alpha None.
    bool initWithPixels(CGImageLayout layout, CGPixelBuffer pixels);
    // Platform-only: pixels the decoder gives when asked, in a layout of RGB
    // in 32 bits, rows width x 4 bytes apart.
    bool initWithDecoder(CGImageLayout layout, std::unique_ptr<CGImageDecoder> decoder);

    const CGImageLayout& layout() const { return layout_; }
    // An image backed by a decoder decodes at the first call and keeps the
    // pixels; none when its decoder could not give them.
    const std::uint8_t* pixels() const { return held(); }
    const std::uint8_t* row(std::size_t y) const { return pixels() + y * layout_.bytesPerRow; }

    // Platform-only: the rows streamed for a drawing over a destination of
    // these sides, or none when the image holds its pixels (or its decoder
    // cannot stream). Each call starts a new stream.
    std::unique_ptr<CGImageRowStream> streamRows(std::size_t destinationWidth, std::size_t destinationHeight) const;
    // Platform-only: draws the image now, on the calling thread and the
    // platform's workers, over the whole of a destination of these sides
    // (RGB in 32 bits, rows width x 4 bytes apart, in the alpha info and
    // byte order given, every pixel transparent black before), and keeps
    // what it drew for the next drawing of the image. If that one covers the
    // whole of a destination of the same sides and pixel format, it only
    // copies the drawn pixels (blends them, for an image with alpha), on the
    // workers, with the same bytes as drawing the image itself; whatever it
    // is, the drawn pixels go with it, page by page as they are copied, so
    // that they are never held beside what the destination goes on to. A
    // decode of the image's pixels lets them go first too. False, with
    // nothing kept, when the memory is not there or no bitmap context takes
    // the layout.
    bool drawAhead(std::size_t width, std::size_t height, CGBitmapInfo info) const;

    // Platform-only, for the drawing: what drawAhead drew, taken out of the
    // image (empty pixels when nothing is drawn ahead).
    struct DrawnAhead {
        CGPixelBuffer pixels;
        std::size_t width = 0;
        std::size_t height = 0;
        CGBitmapInfo info = 0;
    };
    DrawnAhead takeDrawnAhead() const;

    // Platform-only: the pixels of an image its maker keeps filling in place
    // (a layer's contents, drawn or presented again and again into one
    // buffer). Whoever holds such an image sees each new frame.
    std::uint8_t* mutablePixels() { return const_cast<std::uint8_t*>(pixels()); }

protected:
    ~CGImage() override;

private:
    const std::uint8_t* held() const;

    CGImageLayout layout_;
    mutable CGPixelBuffer pixels_;
    struct Decoding;
    std::unique_ptr<Decoding> decoding_;
    mutable std::mutex drawnAheadMutex_;
    mutable DrawnAhead drawnAhead_;   // guarded by drawnAheadMutex_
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
