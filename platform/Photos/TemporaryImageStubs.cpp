// TEMPORARY: stands in for image decoding and bitmap drawing until those land; PNG only.
#include "ImageIO/CGImageSource.h"
#include "Foundation/NSData.h"
#include "Photos/Thumbnail.h"
#include "UIKit/UIImage.h"
#include "Foundation/NSLog.h"

#include <cairo.h>
#include <cstring>

// The encoded file, kept whole. Each decode starts again from these bytes, so one source can give
// both the full image and a thumbnail.
struct CGImageSource::Bytes {
    std::vector<std::uint8_t> data;
};

namespace {
// The place reached in the encoded bytes between two of cairo's reads. It borrows the vector,
// which must outlive the decode.
struct Reader {
    const std::vector<std::uint8_t>* data;
    std::size_t at = 0;
};
cairo_status_t readBytes(void* closure, unsigned char* out, unsigned int length)
{
    auto* reader = static_cast<Reader*>(closure);
    // Cairo wants exactly `length` bytes or an error, so a short rest is not handed over: with 10
    // bytes left, a read of 12 fails and moves nothing.
    if (reader->at + length > reader->data->size())
        return CAIRO_STATUS_READ_ERROR;
    std::memcpy(out, reader->data->data() + reader->at, length);
    reader->at += length;
    return CAIRO_STATUS_SUCCESS;
}
// Decodes the PNG and paints it onto an ARGB32 surface, so that the pixels come out in one layout
// whatever the PNG held. A maxSide of 0 sets no limit; null comes with a reason in `failure`.
Ref<CGImage> decode(const std::vector<std::uint8_t>& data, std::size_t maxSide, std::string& failure)
{
    Reader reader{&data};
    cairo_surface_t* surface = cairo_image_surface_create_from_png_stream(readBytes, &reader);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        // Cairo returns an error surface rather than null, and that too has to be destroyed.
        cairo_surface_destroy(surface);
        failure = "not a PNG";
        return nullptr;
    }
    int w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
    int tw = w, th = h;
    // Only shrinks: 1024 by 512 with a maxSide of 128 becomes 128 by 64. The floor of 1 keeps a
    // thin picture from losing a side: 1024 by 4 would give a height of 0.
    if (maxSide && (std::size_t)std::max(w, h) > maxSide) {
        double s = double(maxSide) / std::max(w, h);
        tw = std::max(1, int(w * s)); th = std::max(1, int(h * s));
    }
    cairo_surface_t* scaled = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, tw, th);
    cairo_t* cr = cairo_create(scaled);
    // Each axis has its own factor because the sides were rounded apart. The scale must come
    // before the source is set, as cairo fixes the source to the transformation of that moment.
    cairo_scale(cr, double(tw) / w, double(th) / h);
    cairo_set_source_surface(cr, surface, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    // Drawing has to be finished before the surface's memory is read directly.
    cairo_surface_flush(scaled);
    CGImageLayout layout;
    layout.width = tw; layout.height = th; layout.bytesPerRow = tw * 4;
    layout.colorSpace = CGColorSpaceCreateDeviceRGB();
    layout.bitmapInfo = kCGImageAlphaPremultipliedFirst | kCGBitmapByteOrder32Little;
    CGPixelBuffer pixels = CGPixelBuffer::allocate(tw * th * 4);
    // Copied row by row: the stride is cairo's to choose, while the target rows are packed at tw *
    // 4 bytes.
    for (int y = 0; y < th; ++y)
        std::memcpy(pixels.data() + y * tw * 4, cairo_image_surface_get_data(scaled) + y * cairo_image_surface_get_stride(scaled), tw * 4);
    cairo_surface_destroy(scaled);
    cairo_surface_destroy(surface);
    return make<CGImage>(&CGImage::initWithPixels, layout, std::move(pixels));
}
}

// The bytes are copied, so the source does not depend on the NSData afterwards. When the file
// gives no data, path_ and bytes_ stay as they were.
bool CGImageSource::initWithFile(const std::string& path)
{
    Ref<NSData> data = NSData::dataWithContentsOfFile(path);
    if (!data) return false;
    path_ = path;
    auto bytes = std::make_shared<Bytes>();
    bytes->data.assign(data->bytes(), data->bytes() + data->length());
    bytes_ = bytes;
    return true;
}
bool CGImageSource::initWithData(NSData* data)
{
    auto bytes = std::make_shared<Bytes>();
    bytes->data.assign(data->bytes(), data->bytes() + data->length());
    bytes_ = bytes;
    return true;
}
CGImageSource::~CGImageSource() = default;
// Goes by the signature without decoding, so a damaged PNG can pass here and still fail in decode.
// The length is tested first to keep the comparison within the data.
bool CGImageSource::properties(imageio::Properties& properties, std::string& failure)
{
    if (bytes_->data.size() < 8 || std::memcmp(bytes_->data.data(), "\x89PNG", 4) != 0) {
        failure = "not an image";
        return false;
    }
    properties.format = imageio::Format::png;
    return true;
}
Ref<CGImage> CGImageSource::createImage(std::string& failure, std::string*) { return decode(bytes_->data, 0, failure); }
Ref<CGImage> CGImageSource::createThumbnail(std::size_t maxPixelSize, std::string& failure, std::string*) { return decode(bytes_->data, maxPixelSize, failure); }
Ref<CGImageSource> CGImageSourceCreateWithFile(const std::string& path) { return make<CGImageSource>(&CGImageSource::initWithFile, path); }
Ref<CGImageSource> CGImageSourceCreateWithData(NSData* data) { return make<CGImageSource>(&CGImageSource::initWithData, data); }

