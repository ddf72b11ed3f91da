/*
 * Implements the pixel buffers and the images built on them. A buffer carries its own way of being
 * released, and an image accepts one only after its layout and size checks pass. An image made
 * from a decoder starts without pixels: rows can be streamed until the first request for pixels
 * decodes it whole, after which the decoder is gone and streaming ends. Pixels drawn ahead are
 * kept separately under their own mutex and leave the image when taken.
 */
#include "CoreGraphics/CGImage.h"

#include "Foundation/MemoryPages.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <sys/mman.h>
#include <utility>

CGPixelBuffer CGPixelBuffer::allocate(std::size_t size)
{
    CGPixelBuffer buffer;
    if (size == 0)
        return buffer;
    buffer.bytes_.reset(new (std::nothrow) std::uint8_t[size]);
    // The size is recorded only once the memory exists, so a failed allocation looks the same as a
    // request for 0 bytes and callers test empty().
    if (buffer.bytes_) {
        buffer.size_ = size;
        preferHugePages(buffer.bytes_.get(), size);
    }
    return buffer;
}

CGPixelBuffer CGPixelBuffer::adoptMapping(void* mapping, std::size_t size)
{
    CGPixelBuffer buffer;
    // The size travels inside the deleter, because munmap needs it and a nonzero value is what
    // marks the bytes as mapped rather than allocated.
    buffer.bytes_ = std::unique_ptr<std::uint8_t[], CGPixelRelease>(static_cast<std::uint8_t*>(mapping), CGPixelRelease{size});
    buffer.size_ = size;
    return buffer;
}

void CGPixelRelease::operator()(std::uint8_t* bytes) const
{
    if (mappedSize > 0)
        ::munmap(bytes, mappedSize);
    else
        delete[] bytes;
}

namespace {

bool isKnownLayout(const CGImageLayout& layout)
{
    if (layout.bitsPerComponent != 8 || !layout.colorSpace)
        return false;
    const CGImageAlphaInfo alpha = static_cast<CGImageAlphaInfo>(layout.bitmapInfo & kCGBitmapAlphaInfoMask);
    const CGBitmapInfo byteOrder = layout.bitmapInfo & kCGBitmapByteOrderMask;
    if (byteOrder != kCGBitmapByteOrderDefault && byteOrder != kCGBitmapByteOrder32Little &&
        byteOrder != kCGBitmapByteOrder32Big)
        return false;
    // A flag outside the two masks, such as 0x100, is refused rather than ignored.
    if ((layout.bitmapInfo & ~(kCGBitmapAlphaInfoMask | kCGBitmapByteOrderMask)) != 0)
        return false;
    switch (layout.colorSpace->model()) {
    case kCGColorSpaceModelRGB:
        // The upper bound shuts out kCGImageAlphaOnly (7) and the unnamed values up to 31 that the
        // mask lets through.
        return layout.bitsPerPixel == 32 && alpha != kCGImageAlphaNone && alpha <= kCGImageAlphaNoneSkipFirst;
    case kCGColorSpaceModelMonochrome:
        if (byteOrder != kCGBitmapByteOrderDefault)
            return false;
        return (layout.bitsPerPixel == 8 && alpha == kCGImageAlphaNone) ||
               (layout.bitsPerPixel == 16 && (alpha == kCGImageAlphaLast || alpha == kCGImageAlphaPremultipliedLast));
    case kCGColorSpaceModelIndexed: {
        CGColorSpace* base = layout.colorSpace->baseColorSpace();
        return base && base->model() == kCGColorSpaceModelRGB && byteOrder == kCGBitmapByteOrderDefault &&
               layout.bitsPerPixel == 8 && alpha == kCGImageAlphaNone;
    }
    default:
        return false;
    }
}

}

// The decoder of an image backed by one, until its pixels are decoded.
struct CGImage::Decoding {
    // Guards the decoder and the writing of `whole`; once `decoded` is true, `whole` no longer
    // changes and is read without the lock.
    std::mutex mutex;
    std::unique_ptr<CGImageDecoder> decoder;
    Ref<CGImage> whole;   // the decoded pixels
    std::atomic<bool> decoded = false;
};

// Defined here because destroying decoding_ needs the complete Decoding type, which the header
// only declares.
CGImage::CGImage() = default;
CGImage::~CGImage() = default;

bool CGImage::initWithDecoder(CGImageLayout layout, std::unique_ptr<CGImageDecoder> decoder)
{
    if (!NSObject::init() || !decoder || layout.width == 0 || layout.height == 0 || !isKnownLayout(layout) ||
        layout.bitsPerPixel != 32 || layout.colorSpace->model() != kCGColorSpaceModelRGB)
        return false;
    // Dividing instead of multiplying keeps the test itself from overflowing; past it, width x 4 x
    // height fits in size_t.
    if (layout.width > std::numeric_limits<std::size_t>::max() / 4 / layout.height)
        return false;
    layout.bytesPerRow = layout.width * 4;
    layout_ = std::move(layout);
    decoding_ = std::make_unique<Decoding>();
    decoding_->decoder = std::move(decoder);
    return true;
}

const std::uint8_t* CGImage::held() const
{
    if (!decoding_)
        return pixels_.data();
    if (!decoding_->decoded) {
        std::lock_guard lock(decoding_->mutex);
        // Checked again under the lock, since another thread may have decoded while this one
        // waited. The drawn-ahead mutex is then taken inside this one, so code holding that mutex
        // must not come here.
        if (!decoding_->decoded) {
            // Not held beside the pixels decoded whole.
            takeDrawnAhead();
            Ref<CGImage> whole = decoding_->decoder->decodeWhole();
            const CGImageLayout* decoded = whole ? &whole->layout() : nullptr;
            // Callers step through these pixels by this image's own layout_, so a decoded image
            // that differs is dropped. One backed by a decoder itself is refused too, as its
            // pixels_ would be empty.
            if (decoded && decoded->width == layout_.width && decoded->height == layout_.height &&
                decoded->bytesPerRow == layout_.bytesPerRow && decoded->bitmapInfo == layout_.bitmapInfo &&
                decoded->bitsPerPixel == layout_.bitsPerPixel && !whole->decoding_)
                decoding_->whole = std::move(whole);
            decoding_->decoder.reset();
            // Set last, so that a thread seeing true without the lock also sees the finished
            // `whole`. It is set after a failure as well: the decode is not retried and later
            // calls return null.
            decoding_->decoded = true;
        }
    }
    return decoding_->whole ? decoding_->whole->pixels_.data() : nullptr;
}

std::unique_ptr<CGImageRowStream> CGImage::streamRows(std::size_t destinationWidth,
                                                      std::size_t destinationHeight) const
{
    if (!decoding_)
        return nullptr;
    // The lock keeps the decoder from being used or released by held() during this call; it does
    // not cover later reads from the returned stream.
    std::lock_guard lock(decoding_->mutex);
    if (decoding_->decoded)
        return nullptr;
    return decoding_->decoder->streamRows(destinationWidth, destinationHeight);
}

CGImage::DrawnAhead CGImage::takeDrawnAhead() const
{
    std::lock_guard lock(drawnAheadMutex_);
    // Exchanged rather than just moved from: moving a CGPixelBuffer copies its size, which would
    // leave the member claiming bytes it no longer has.
    return std::exchange(drawnAhead_, DrawnAhead{});
}

bool CGImage::initWithPixels(CGImageLayout layout, CGPixelBuffer pixels)
{
    if (!NSObject::init() || layout.width == 0 || layout.height == 0 || !isKnownLayout(layout))
        return false;
    const std::size_t bytesPerPixel = layout.bitsPerPixel / 8;
    // Rows may be padded but not short: 10 pixels of 32 bits need at least 40 bytes a row. This
    // also makes bytesPerRow nonzero for the division below.
    if (layout.width > std::numeric_limits<std::size_t>::max() / bytesPerPixel ||
        layout.bytesPerRow < layout.width * bytesPerPixel)
        return false;
    // The last row counts with its padding: 2 rows 48 bytes apart need 96 bytes, even if only 40
    // of each are pixels.
    if (layout.height > std::numeric_limits<std::size_t>::max() / layout.bytesPerRow ||
        pixels.size() < layout.height * layout.bytesPerRow)
        return false;
    layout_ = std::move(layout);
    pixels_ = std::move(pixels);
    return true;
}

Ref<CGImage> CGImageCreateCleared(std::size_t width, std::size_t height, CGBitmapInfo info)
{
    if (width == 0 || height == 0 || width > std::numeric_limits<std::size_t>::max() / 4 / height)
        return nullptr;
    CGPixelBuffer pixels = CGPixelBuffer::allocate(width * height * 4);
    if (pixels.empty())
        return nullptr;
    // allocate leaves the bytes unset.
    std::memset(pixels.data(), 0, pixels.size());
    CGImageLayout layout;
    layout.width = width;
    layout.height = height;
    layout.bytesPerRow = width * 4;
    layout.colorSpace = CGColorSpaceCreateDeviceRGB();
    layout.bitmapInfo = info;
    // `info` is first checked here, by initWithPixels, after the memory has been allocated and
    // cleared.
    return make<CGImage>(&CGImage::initWithPixels, std::move(layout), std::move(pixels));
}

std::size_t CGImageGetWidth(CGImageRef image) { return image ? image->layout().width : 0; }
std::size_t CGImageGetHeight(CGImageRef image) { return image ? image->layout().height : 0; }
std::size_t CGImageGetBitsPerComponent(CGImageRef image) { return image ? image->layout().bitsPerComponent : 0; }
std::size_t CGImageGetBitsPerPixel(CGImageRef image) { return image ? image->layout().bitsPerPixel : 0; }
std::size_t CGImageGetBytesPerRow(CGImageRef image) { return image ? image->layout().bytesPerRow : 0; }
// The pointer is borrowed from the image's own reference.
CGColorSpaceRef CGImageGetColorSpace(CGImageRef image) { return image ? image->layout().colorSpace.get() : nullptr; }
CGBitmapInfo CGImageGetBitmapInfo(CGImageRef image) { return image ? image->layout().bitmapInfo : 0; }
CGImageAlphaInfo CGImageGetAlphaInfo(CGImageRef image)
{
    return image ? static_cast<CGImageAlphaInfo>(image->layout().bitmapInfo & kCGBitmapAlphaInfoMask)
                 : kCGImageAlphaNone;
}
