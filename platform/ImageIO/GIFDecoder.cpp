// GIF through giflib: the first frame as viewers compose it. The logical
// screen starts transparent; its images are drawn on it one after another,
// each clipped to the screen, its transparent colour leaving what lies
// beneath, and each disposed of as its graphic control block asks before the
// next is drawn, up to the first image that block gives a delay (or the
// last image). So a high-colour GIF, tiles of 256 colours each without
// delays between them, shows whole. A GIF that loops is an animation
// whatever its delays: its first frame is its first image, as it is drawn
// on the screen.

#include "ImageIO/Decoding.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include <gif_lib.h>

namespace imageio {

namespace {

// A code of LZW's data stands for one string of its table, of at most 4096
// pixels, and the long strings are there only once codes are 12 bits long:
// no byte of the data makes more than 4096 / 12 x 8, about 2731, pixels.
// With room to spare, an image larger than 4096 pixels a byte of what is
// left of the file cannot be there, however flat; it is refused before any
// of it is decoded.
constexpr std::uint64_t maxPixelsPerByte = 4096;
// A first frame of more images than this, or whose images hold more pixels
// together than four of the largest images decoded, is shown as far as
// these bounds: no picture needs more, and they keep a small file from
// holding a worker for minutes.
constexpr std::size_t maxImages = std::size_t{1} << 16;
constexpr std::uint64_t maxComposedPerDecoded = 4;
// The properties tell whether images without transparency cover the screen
// for at most this many; beyond it the screen is taken to show through.
constexpr std::size_t maxCoveringImages = 1024;

struct Reader {
    const std::uint8_t* bytes;
    std::size_t size;
    std::size_t position;
};

int readBytes(GifFileType* gif, GifByteType* out, int count)
{
    auto* reader = static_cast<Reader*>(gif->UserData);
    const std::size_t available = reader->size - reader->position;
    const std::size_t wanted = count > 0 ? static_cast<std::size_t>(count) : 0;
    const std::size_t given = std::min(wanted, available);
    std::memcpy(out, reader->bytes + reader->position, given);
    reader->position += given;
    return static_cast<int>(given);
}

void closeGIF(GifFileType* gif)
{
    int error = 0;
    DGifCloseFile(gif, &error);
}

using GIF = std::unique_ptr<GifFileType, void (*)(GifFileType*)>;

std::string failureOf(int error)
{
    const char* text = GifErrorString(error);
    return std::string("broken GIF data (") + (text ? text : "unknown error") + ")";
}

// What is done with an image's part of the screen before the next is drawn.
enum class Disposal { keep, clear, restore };

// An image's graphic control block: it holds for the image right after it.
struct Control {
    int transparentIndex = -1;
    Disposal disposal = Disposal::keep;
    bool delayed = false;   // a delay follows: the first frame ends with this image
};

Control controlOf(const GifByteType* block)
{
    Control control;
    const int packed = block[1];
    if (packed & 0x01)
        control.transparentIndex = block[4];
    const int disposal = (packed >> 2) & 0x07;
    // "Restore to background": viewers show the screen through, not its background colour.
    control.disposal = disposal == 2 ? Disposal::clear : disposal == 3 ? Disposal::restore : Disposal::keep;
    control.delayed = (block[2] | block[3] << 8) != 0;
    return control;
}

// The application extension that makes a GIF loop, by either of its names,
// and its sub-block that gives the count of loops.
bool namesLoopExtension(const GifByteType* block)
{
    return block[0] == 11 && (std::memcmp(block + 1, "NETSCAPE2.0", 11) == 0 ||
                              std::memcmp(block + 1, "ANIMEXTS1.0", 11) == 0);
}

bool isLoopCount(const GifByteType* block) { return block[0] >= 3 && block[1] == 1; }

struct Part {
    std::size_t left = 0, top = 0, width = 0, height = 0;
    bool empty() const { return width == 0 || height == 0; }
    bool holdsRow(std::size_t y) const { return y >= top && y < top + height; }
};

// The file read up to its logical screen, whose size is checked. The reader
// lives beside giflib's handle, which reads through it.
struct OpenGIF {
    Reader reader{};
    GIF gif{nullptr, &closeGIF};
    std::size_t width = 0;
    std::size_t height = 0;
    // A loop extension was read. Only one before the second image counts:
    // it belongs before the first, and once the second is drawn the frame
    // is made of several.
    bool looping = false;
    bool imageHasData = false;   // the current image's data follows

    // The part of the current image that lies on the screen (giflib reads
    // its place and size as 16-bit numbers, never negative).
    Part visiblePart() const
    {
        const GifImageDesc& image = gif->Image;
        const auto clipped = [](GifWord start, GifWord length, std::size_t limit, std::size_t& first,
                                std::size_t& count) {
            first = std::min<std::size_t>(static_cast<std::size_t>(start), limit);
            const std::size_t end = std::min<std::size_t>(static_cast<std::size_t>(start) + length, limit);
            count = end - first;
        };
        Part part;
        clipped(image.Left, image.Width, width, part.left, part.width);
        clipped(image.Top, image.Height, height, part.top, part.height);
        return part;
    }
};

bool openScreen(Input input, const Request& request, OpenGIF& file, std::string& failure)
{
    file.reader = Reader{input.bytes, input.size, 0};
    int error = 0;
    file.gif.reset(DGifOpen(&file.reader, readBytes, &error));
    if (!file.gif) {
        failure = failureOf(error);
        return false;
    }
    file.width = static_cast<std::size_t>(std::max(file.gif->SWidth, 0));
    file.height = static_cast<std::size_t>(std::max(file.gif->SHeight, 0));
    return checkSize(file.width, file.height, request.maxPixels, failure);
}

enum class Next { image, end, broken };

// The part of an image's descriptor that tells where its data starts.
struct Descriptor {
    std::size_t width = 0, height = 0;
    std::size_t bytes = 0;   // with its colour table
};

bool describedAt(const Reader& reader, std::size_t at, Descriptor& descriptor)
{
    if (reader.size - at < 9)
        return false;
    const std::uint8_t* bytes = reader.bytes + at;
    descriptor.width = std::size_t{bytes[4]} | std::size_t{bytes[5]} << 8;
    descriptor.height = std::size_t{bytes[6]} | std::size_t{bytes[7]} << 8;
    const std::uint8_t packed = bytes[8];
    descriptor.bytes = 9 + ((packed & 0x80) ? std::size_t{3} << ((packed & 0x07) + 1) : 0);
    return true;
}

// An image, an extension or the trailer.
bool isRecordStart(std::uint8_t byte) { return byte == ',' || byte == '!' || byte == ';'; }

// The image's descriptor, read up to its data. giflib reads the data's
// first byte with it, the LZW code size, and refuses one past 8, so also
// the next record where that byte should be. An image of no pixels is never
// decoded: its code size does not matter, and a record right after its
// descriptor is the next one, the image having no data.
bool readImageHeader(OpenGIF& file, std::string& failure)
{
    Reader& reader = file.reader;
    const std::size_t at = reader.position;
    file.imageHasData = true;
    if (DGifGetImageHeader(file.gif.get()) == GIF_OK)
        return true;
    Descriptor descriptor;
    const bool refusedNoPixelsCodeSize = describedAt(reader, at, descriptor) &&
                                         (descriptor.width == 0 || descriptor.height == 0) &&
                                         reader.position == at + descriptor.bytes + 1;
    if (!refusedNoPixelsCodeSize) {
        failure = failureOf(file.gif->Error);
        return false;
    }
    if (isRecordStart(reader.bytes[reader.position - 1])) {
        --reader.position;
        file.imageHasData = false;
    }
    return true;
}

// Reads up to the next image's descriptor, taking its control from the
// graphic control block before it. Bytes that are no record after the first
// image end the file, as they end it for viewers.
Next nextImage(OpenGIF& file, bool imageSeen, Control& control, std::string& failure)
{
    GifFileType* gif = file.gif.get();
    control = Control{};
    for (;;) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif, &type) != GIF_OK) {
            if (imageSeen && gif->Error == D_GIF_ERR_WRONG_RECORD)
                return Next::end;
            failure = failureOf(gif->Error);
            return Next::broken;
        }
        if (type == TERMINATE_RECORD_TYPE)
            return Next::end;
        if (type == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* block = nullptr;
            if (DGifGetExtension(gif, &code, &block) != GIF_OK) {
                failure = failureOf(gif->Error);
                return Next::broken;
            }
            if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4)
                control = controlOf(block);
            const bool loopExtension = code == APPLICATION_EXT_FUNC_CODE && block && namesLoopExtension(block);
            while (block) {
                if (DGifGetExtensionNext(gif, &block) != GIF_OK) {
                    failure = failureOf(gif->Error);
                    return Next::broken;
                }
                if (loopExtension && block && isLoopCount(block))
                    file.looping = true;
            }
            continue;
        }
        if (type != IMAGE_DESC_RECORD_TYPE)
            continue;
        // The header alone: giflib keeps nothing of each image.
        return readImageHeader(file, failure) ? Next::image : Next::broken;
    }
}

// Past the current image's data, undecoded.
bool skipImageData(OpenGIF& file, std::string& failure)
{
    GifFileType* gif = file.gif.get();
    if (!file.imageHasData)
        return true;
    int codeSize = 0;
    GifByteType* block = nullptr;
    if (DGifGetCode(gif, &codeSize, &block) != GIF_OK) {
        failure = failureOf(gif->Error);
        return false;
    }
    while (block)
        if (DGifGetCodeNext(gif, &block) != GIF_OK) {
            failure = failureOf(gif->Error);
            return false;
        }
    return true;
}

const ColorMapObject* coloursOf(const GifFileType& gif)
{
    return gif.Image.ColorMap ? gif.Image.ColorMap : gif.SColorMap;
}

// Rows of an interlaced image arrive in four passes: every 8th row from 0,
// every 8th from 4, every 4th from 2, every 2nd from 1.
std::vector<int> rowOrder(int height, bool interlaced)
{
    std::vector<int> order;
    order.reserve(static_cast<std::size_t>(height));
    if (!interlaced) {
        for (int y = 0; y < height; ++y)
            order.push_back(y);
        return order;
    }
    static const int starts[4] = {0, 4, 2, 1};
    static const int steps[4] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass)
        for (int y = starts[pass]; y < height; y += steps[pass])
            order.push_back(y);
    return order;
}

// Whether the parts together cover the screen: for each band between the
// parts' top and bottom edges, the parts across it leave no gap.
bool coverTheScreen(const std::vector<Part>& parts, std::size_t width, std::size_t height)
{
    std::vector<std::size_t> edges{0, height};
    for (const Part& part : parts) {
        edges.push_back(part.top);
        edges.push_back(part.top + part.height);
    }
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    std::vector<const Part*> across;
    for (std::size_t band = 0; band + 1 < edges.size(); ++band) {
        across.clear();
        for (const Part& part : parts)
            if (part.top <= edges[band] && part.top + part.height >= edges[band + 1])
                across.push_back(&part);
        std::sort(across.begin(), across.end(), [](const Part* a, const Part* b) { return a->left < b->left; });
        std::size_t reached = 0;
        for (const Part* part : across) {
            if (part->left > reached)
                return false;
            reached = std::max(reached, part->left + part->width);
        }
        if (reached < width)
            return false;
    }
    return true;
}

// The first frame on the screen, image by image.
class Composition {
public:
    Composition(OpenGIF& file, const Request& request, Canvas& canvas)
        : file_(file), gif_(file.gif.get()), canvas_(canvas),
          pixelBudget_(request.maxPixels * maxComposedPerDecoded), maxPixels_(request.maxPixels)
    {
    }

    // False with the reason when the file breaks off or holds what cannot be
    // shown before any of its pixels were drawn; when it does so later, what
    // was drawn stays and `warning` says why the rest is missing.
    bool compose(std::string& warning, std::string& failure)
    {
        for (std::size_t images = 0;;) {
            Control control;
            const Next next = nextImage(file_, images > 0, control, failure);
            if (next == Next::end || (next == Next::image && images == 1 && file_.looping))
                return true;
            if (next == Next::broken || !drawImage(control, ++images, warning, failure)) {
                if (rowsDrawn_ == 0)
                    return false;
                warning = failure + missingNote_;
                return true;
            }
            if (!warning.empty() || control.delayed || (images == 1 && file_.looping))
                return true;
        }
    }

private:
    // False when the image cannot be drawn; a warning when composing stops
    // at a bound before it.
    bool drawImage(const Control& control, std::size_t number, std::string& warning, std::string& failure)
    {
        const GifImageDesc& image = gif_->Image;
        const Part part = file_.visiblePart();
        if (number > maxImages) {
            warning = "the GIF's first frame is made of more than " + std::to_string(maxImages) +
                      " images; those after them are not shown";
            return true;
        }
        if (part.empty())
            return skipImageData(file_, failure);
        const ColorMapObject* colours = coloursOf(*gif_);
        if (!colours) {
            failure = "a GIF image without colours";
            return false;
        }
        const std::uint64_t pixels = std::uint64_t(image.Width) * std::uint64_t(image.Height);
        if (!checkSize(std::uint64_t(image.Width), std::uint64_t(image.Height), maxPixels_, failure) ||
            !holdsData(pixels, failure))
            return false;
        if (pixels > pixelBudget_) {
            warning = "the GIF's first frame is made of more pixels than are composed; the images after the first " +
                      std::to_string(number - 1) + " are not shown";
            return true;
        }
        pixelBudget_ -= pixels;
        disposeOfPrevious();
        if (control.disposal == Disposal::restore)
            save(part);
        if (!drawRows(part, control, failure))
            return false;
        previous_ = part;
        previousDisposal_ = control.disposal;
        return true;
    }

    // The bytes after the image's descriptor hold all of its data there is.
    bool holdsData(std::uint64_t pixels, std::string& failure) const
    {
        const std::uint64_t left = file_.reader.size - file_.reader.position;
        if (pixels <= left * maxPixelsPerByte)
            return true;
        failure = "broken GIF data (" + std::to_string(left) + " bytes are too few for a frame of " +
                  std::to_string(gif_->Image.Width) + " x " + std::to_string(gif_->Image.Height) + " pixels)";
        return false;
    }

    // Draws the image's rows; false with the reason when its data breaks
    // off: the rows it did not reach are mid grey where the image has no
    // transparent colour (nothing may be seen through it), and otherwise
    // show what lies beneath.
    bool drawRows(const Part& part, const Control& control, std::string& failure)
    {
        const GifImageDesc& image = gif_->Image;
        const ColorMapObject* colours = coloursOf(*gif_);
        line_.resize(static_cast<std::size_t>(image.Width));
        const std::vector<int> order = rowOrder(image.Height, image.Interlace);
        const std::size_t skipped = part.left - static_cast<std::size_t>(image.Left);
        for (std::size_t i = 0; i < order.size(); ++i) {
            if (DGifGetLine(gif_, line_.data(), image.Width) != GIF_OK) {
                canvas_.opaque = control.transparentIndex < 0;
                for (std::size_t rest = i; canvas_.opaque && rest < order.size(); ++rest) {
                    const std::size_t row = screenRow(order[rest]);
                    if (part.holdsRow(row))
                        canvas_.fillMissing(row, row + 1, part.left, part.left + part.width);
                }
                failure = failureOf(gif_->Error);
                missingNote_ = canvas_.missingPartNote();
                return false;
            }
            ++rowsDrawn_;
            const std::size_t row = screenRow(order[i]);
            if (!part.holdsRow(row))
                continue;
            std::uint8_t* out = canvas_.row(row) + part.left * 4;
            for (std::size_t x = 0; x < part.width; ++x, out += 4) {
                const GifPixelType index = line_[skipped + x];
                if (index == control.transparentIndex || index >= colours->ColorCount)
                    continue;
                const GifColorType& colour = colours->Colors[index];
                out[0] = colour.Red;
                out[1] = colour.Green;
                out[2] = colour.Blue;
                out[3] = 255;
            }
        }
        return true;
    }

    std::size_t screenRow(int y) const { return static_cast<std::size_t>(gif_->Image.Top) + static_cast<std::size_t>(y); }

    void save(const Part& part)
    {
        saved_.resize(part.width * part.height * 4);
        for (std::size_t y = 0; y < part.height; ++y)
            std::memcpy(saved_.data() + y * part.width * 4, canvas_.row(part.top + y) + part.left * 4, part.width * 4);
    }

    // An image is disposed of only once the next is drawn: the frame
    // shows the last image drawn as it is.
    void disposeOfPrevious()
    {
        for (std::size_t y = 0; previousDisposal_ != Disposal::keep && y < previous_.height; ++y) {
            std::uint8_t* out = canvas_.row(previous_.top + y) + previous_.left * 4;
            if (previousDisposal_ == Disposal::clear)
                std::memset(out, 0, previous_.width * 4);
            else
                std::memcpy(out, saved_.data() + y * previous_.width * 4, previous_.width * 4);
        }
        previousDisposal_ = Disposal::keep;
    }

    OpenGIF& file_;
    GifFileType* gif_;
    Canvas& canvas_;
    std::uint64_t pixelBudget_;
    std::uint64_t maxPixels_;
    std::size_t rowsDrawn_ = 0;
    const char* missingNote_ = "";
    std::vector<GifPixelType> line_;
    std::vector<std::uint8_t> saved_;
    Part previous_;
    Disposal previousDisposal_ = Disposal::keep;
};

bool everyPixelOpaque(Canvas& canvas)
{
    for (std::size_t y = 0; y < canvas.height(); ++y) {
        const std::uint8_t* pixel = canvas.row(y);
        for (std::size_t x = 0; x < canvas.width(); ++x, pixel += 4)
            if (pixel[3] != 255)
                return false;
    }
    return true;
}

}

// The screen's size, and whether it may show through: unless images without
// a transparent colour cover it and none before the last is disposed of,
// the first frame is taken to have transparent pixels. The images' data is
// passed over, not decoded.
bool readGIFProperties(Input input, const Request& request, Properties& properties, std::string& failure)
{
    OpenGIF file;
    if (!openScreen(input, request, file, failure))
        return false;
    std::vector<Part> opaqueParts;
    bool known = true;
    bool disposedBefore = false;
    for (std::size_t images = 0;; ++images) {
        Control control;
        const Next next = nextImage(file, images > 0, control, failure);
        if (next == Next::broken && images == 0)
            return false;   // the bytes may be the head of the file: all of it is read
        known = known && next != Next::broken;
        if (next != Next::image || (images == 1 && file.looping))
            break;
        const Part part = file.visiblePart();
        if (disposedBefore || images >= maxCoveringImages) {
            known = false;
            break;
        }
        if (!part.empty() && control.transparentIndex < 0)
            opaqueParts.push_back(part);
        if (control.delayed || (images == 0 && file.looping))
            break;
        disposedBefore = control.disposal != Disposal::keep && !part.empty();
        if (!skipImageData(file, failure)) {
            known = false;
            break;
        }
    }
    properties.format = Format::gif;
    properties.width = file.width;
    properties.height = file.height;
    properties.orientation = 1;
    properties.hasAlpha = !known || !coverTheScreen(opaqueParts, file.width, file.height);
    return true;
}

bool decodeGIF(Input input, const Request& request, Decoded& decoded, std::string& failure)
{
    OpenGIF file;
    if (!openScreen(input, request, file, failure))
        return false;
    Canvas& canvas = decoded.canvas;
    if (!canvas.allocate(file.width, file.height, request.maxPixels, true, failure))
        return false;
    Composition composition(file, request, canvas);
    if (!composition.compose(decoded.warning, failure))
        return false;
    canvas.opaque = everyPixelOpaque(canvas);
    return true;
}

}
