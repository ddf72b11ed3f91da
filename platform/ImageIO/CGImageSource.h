#pragma once
// Image sources: a photo in a file or in memory, whose size and orientation
// can be read without decoding its pixels, decoded whole or to a thumbnail.
// The header and the pixels are decoded in a decoder process, confined,
// never in the program's own (Sandbox/SandboxedDecoding.h).
//
// The format is told by the bytes, not by the file's name: JPEG, PNG, WebP,
// HEIF/HEIC, AVIF, JPEG XL, GIF (its first frame). Every image handed out
// stands upright: the orientation the file records (EXIF, HEIF's own
// transforms, JPEG XL's) is already applied, and width and height are the
// upright ones.
//
// Nothing here trusts a header: an image past maxPixels is refused before
// any pixel buffer exists, and every size is formed in 64 bits. A file that
// breaks off part-way yields what was decoded, with the rest of its rows
// mid grey (transparent black where the image has alpha), and says so in
// `warning`.
//
// A source made from a file reads it when it is asked: the properties from
// its first bytes where they are enough, the image from all of it.
//
// Thread safety: sources share nothing. One source is used by one thread at
// a time; different sources may be used on different threads at once. An
// image made on one thread may be handed to another (through a queue that
// synchronises); references to it may be taken and given up on both at
// once (see NSObject).

#include "CoreGraphics/CGImage.h"
#include "Foundation/NSObject.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class NSData;

namespace imageio {

// The largest image decoded, in pixels: 2^28 (a 16384 x 16384 photo).
constexpr std::uint64_t maxPixels = std::uint64_t{1} << 28;

enum class Format { unknown, jpeg, png, webp, heif, avif, jxl, gif };
const char* nameOf(Format format);

// EXIF orientation, 1 to 8: 1 is upright; 6 needs a quarter turn clockwise.
using Orientation = int;

// A keyword and its text, from a PNG file's text chunks (tEXt, zTXt, iTXt).
struct TextEntry {
    std::string key;
    std::string value;
};

// Every member has an initialiser, so that a designated initialiser may leave
// any out (GCC's -Wmissing-field-initializers counts a bare vector as missed).
struct Properties {
    Format format = Format::unknown;
    std::size_t width = 0;    // upright
    std::size_t height = 0;   // upright
    Orientation orientation = 1;
    bool hasAlpha = false;
    std::vector<TextEntry> text{};   // PNG: the text chunks before the image data
    // The rows can be decoded top to bottom as they stand upright (no
    // orientation to apply, no interlacing), and the format can stream them.
    bool rowsInOrder = false;
};

class RowStream;

}

class CGImageSource : public NSObject {
public:
    bool initWithFile(const std::string& path, std::string* failure = nullptr);
    bool initWithData(NSData* data);

    // Reads the header (no pixels). False with the reason when the bytes are
    // not an image this source knows, or are broken, or too large.
    bool properties(imageio::Properties& properties, std::string& failure);
    // The whole image, upright; none with the reason.
    Ref<CGImage> createImage(std::string& failure, std::string* warning = nullptr);
    // The image, decoded when it is drawn: drawing it streams its rows from
    // the file through the drawing (see CGImage), and asking for its pixels
    // any other way decodes it whole, once. Its sides and layout come from
    // the header. An image whose rows cannot be streamed upright in order is
    // decoded whole now. None, with the reason, as createImage; the file's
    // faults found while drawing are logged then, naming the file.
    Ref<CGImage> createImageDecodedWhenDrawn(std::string& failure, std::string* warning = nullptr);
    // Platform-only: the stored rows, for a destination of the sides given;
    // none, with the reason, where the format cannot stream them.
    std::unique_ptr<imageio::RowStream> streamRows(std::size_t destinationWidth, std::size_t destinationHeight,
                                                   std::string& failure);
    // The image scaled down, aspect kept, so that neither side passes
    // maxPixelSize (never scaled up; 0 for no bound), upright. Cheap where the format allows:
    // an embedded EXIF thumbnail that is large enough, or scaled decoding.
    Ref<CGImage> createThumbnail(std::size_t maxPixelSize, std::string& failure, std::string* warning = nullptr);

    const std::string& path() const { return path_; }
    NSData* data() const;

    // Lowers (or raises) the largest image this source decodes, in pixels;
    // imageio::maxPixels unless set.
    void setMaxPixels(std::uint64_t pixels) { maxPixels_ = pixels; }

protected:
    ~CGImageSource() override;

private:
    struct Bytes;
    std::string path_;
    std::shared_ptr<Bytes> bytes_;
    std::uint64_t maxPixels_ = imageio::maxPixels;
};

using CGImageSourceRef = CGImageSource*;

// None when the file cannot be read, with the reason in `failure` when given.
Ref<CGImageSource> CGImageSourceCreateWithFile(const std::string& path, std::string* failure = nullptr);
Ref<CGImageSource> CGImageSourceCreateWithData(NSData* data);
