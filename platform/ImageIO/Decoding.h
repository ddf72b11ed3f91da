#pragma once
// What the image source shares with its codecs: the bytes, what a decode is
// asked for, and the canvas a codec fills.

#include "ImageIO/CGImageSource.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace imageio {

struct Input {
    const std::uint8_t* bytes = nullptr;
    std::size_t size = 0;
};

// `count` rows of `width` pixels, `bytesPerRow` apart, that stand for pixels
// a file does not hold, as Canvas::fillMissing fills them.
void fillMissingRows(std::uint8_t* rows, std::size_t bytesPerRow, std::size_t width, std::size_t count, bool opaque);
// How the rows fillMissingRows filled look, for a warning.
const char* missingPartNote(bool opaque);
// A sample of 0 to `maximum` (a depth past 8 bits) as 8 bits, to the nearest.
inline std::uint8_t eightBitsOf(std::uint32_t sample, std::uint32_t maximum)
{
    sample = sample < maximum ? sample : maximum;
    return static_cast<std::uint8_t>((sample * 255 + maximum / 2) / maximum);
}
// RGBA with straight alpha to premultiplied, in place.
void premultiplyRows(std::uint8_t* rows, std::size_t bytesPerRow, std::size_t width, std::size_t count);

// 32-bit pixels in RGBA order, top row first, colour premultiplied by alpha;
// alpha is 255 throughout while `opaque` holds.
class Canvas {
public:
    // False with the reason when a side is zero, the pixel count passes
    // `limit`, or the memory is not there. `cleared`: every pixel starts
    // transparent black (for codecs that may leave some unwritten).
    bool allocate(std::uint64_t width, std::uint64_t height, std::uint64_t limit, bool cleared, std::string& failure);

    std::size_t width() const { return width_; }
    std::size_t height() const { return height_; }
    std::size_t bytesPerRow() const { return width_ * 4; }
    std::uint8_t* row(std::size_t y) { return pixels_.data() + y * bytesPerRow(); }
    const std::uint8_t* row(std::size_t y) const { return pixels_.data() + y * bytesPerRow(); }
    bool empty() const { return pixels_.empty(); }

    bool opaque = true;

    // Rows [first, last), columns [left, right) of them, stand for pixels
    // the file does not hold (it broke off): mid grey while the canvas is
    // opaque, as no image without alpha may be seen through, and
    // transparent black where the image has alpha.
    void fillMissing(std::size_t first, std::size_t last, std::size_t left = 0, std::size_t right = SIZE_MAX);
    void fillMissingFrom(std::size_t y) { fillMissing(y, height_); }
    // How the part that fillMissing filled looks, for a warning.
    const char* missingPartNote() const;
    // Straight alpha to premultiplied, in place, for rows [first, last).
    void premultiply(std::size_t first, std::size_t last);

    Ref<CGImage> makeImage() &&;

private:
    std::size_t width_ = 0;
    std::size_t height_ = 0;
    CGPixelBuffer pixels_;
};

// The layout of a decoded image: RGB in 32 bits, rows width x 4 bytes apart,
// premultiplied where it has alpha.
CGImageLayout rgbaLayout(std::size_t width, std::size_t height, bool opaque);

// False with the reason unless width x height is an image we would decode.
bool checkSize(std::uint64_t width, std::uint64_t height, std::uint64_t limit, std::string& failure);

struct Request {
    std::uint64_t maxPixels = imageio::maxPixels;
    // 0 for the whole image. Otherwise a thumbnail's long side: the codec may
    // deliver any size whose long side is at least this (scaled decoding, an
    // embedded thumbnail); the source scales down the rest of the way.
    std::size_t thumbnailSize = 0;
    // Only a thumbnail stored beside the image will do (the bytes may be
    // just the head of the file): none when there is none large enough.
    bool embeddedOnly = false;
};

struct Decoded {
    Canvas canvas;
    Orientation orientation = 1;   // still to be applied to the canvas
    std::string warning;           // set when the file broke off and part is missing
};

// Rows of an image as stored (its orientation not applied), top to bottom,
// read as they are decoded: 32-bit RGBA, premultiplied, or RGBX for an
// opaque image. Rows the file does not hold are filled as fillMissingRows
// fills them, and the warning says so.
class RowStream : public CGImageRowStream {
public:
    const std::string& warning() const { return warning_; }
    // Rows read so far that the file held.
    std::size_t rowsFromFile() const { return rowsFromFile_; }

protected:
    std::string warning_;
    std::size_t rowsFromFile_ = 0;
};

// One codec: the header without pixels, the pixels, and, where the codec can
// give them in order, a stream of rows for a destination of the sides given
// (reduced where the codec can and the destination is at most half the size);
// none, with the reason, where this image's rows cannot be streamed.
struct Codec {
    Format format;
    bool (*readProperties)(Input input, const Request& request, Properties& properties, std::string& failure);
    bool (*decode)(Input input, const Request& request, Decoded& decoded, std::string& failure);
    std::unique_ptr<RowStream> (*streamRows)(Input input, const Request& request, std::size_t destinationWidth,
                                             std::size_t destinationHeight, std::string& failure) = nullptr;
};

Format formatOf(Input input);
const Codec* codecFor(Format format);

bool readJPEGProperties(Input input, const Request& request, Properties& properties, std::string& failure);
bool decodeJPEG(Input input, const Request& request, Decoded& decoded, std::string& failure);
std::unique_ptr<RowStream> streamJPEG(Input input, const Request& request, std::size_t destinationWidth,
                                      std::size_t destinationHeight, std::string& failure);
bool readPNGProperties(Input input, const Request& request, Properties& properties, std::string& failure);
bool decodePNG(Input input, const Request& request, Decoded& decoded, std::string& failure);
std::unique_ptr<RowStream> streamPNG(Input input, const Request& request, std::size_t destinationWidth,
                                     std::size_t destinationHeight, std::string& failure);
bool readWebPProperties(Input input, const Request& request, Properties& properties, std::string& failure);
bool decodeWebP(Input input, const Request& request, Decoded& decoded, std::string& failure);
bool readHEIFProperties(Input input, const Request& request, Properties& properties, std::string& failure);
bool decodeHEIF(Input input, const Request& request, Decoded& decoded, std::string& failure);
bool readGIFProperties(Input input, const Request& request, Properties& properties, std::string& failure);
bool decodeGIF(Input input, const Request& request, Decoded& decoded, std::string& failure);
bool readJPEGXLProperties(Input input, const Request& request, Properties& properties, std::string& failure);
bool decodeJPEGXL(Input input, const Request& request, Decoded& decoded, std::string& failure);

// True when the orientation turns or mirrors the stored image (2 to 8).
bool isTurned(Orientation orientation);
// The canvas turned so that it stands upright (EXIF orientation 1 to 8).
bool orient(Canvas& canvas, Orientation orientation, std::string& failure);
// The properties' orientation, and their sides once an image stored
// `width` x `height` is turned by it.
void setUprightSize(Properties& properties, std::size_t width, std::size_t height, Orientation orientation);
// The canvas scaled down by area averaging so that neither side passes
// `maxSide`, aspect kept; left as it is when it already fits.
bool shrinkToFit(Canvas& canvas, std::size_t maxSide, std::string& failure);
// The sides of an image of `width` x `height` scaled to fit `maxSide`.
void fittedSize(std::size_t width, std::size_t height, std::size_t maxSide, std::size_t& fittedWidth,
                std::size_t& fittedHeight);

}
