// GIF through giflib: the first frame, placed where it sits on the logical
// screen, with the rest of the screen transparent.

#include "ImageIO/Decoding.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include <gif_lib.h>

namespace imageio {

namespace {

// A code of LZW's data stands for one string of its table, of at most 4096
// pixels, and the long strings are there only once codes are 12 bits long:
// no byte of the data makes more than 4096 / 12 x 8, about 2731, pixels.
// With room to spare, a frame larger than 4096 pixels a byte of what is left
// of the file cannot be there, however flat; it is refused before its pixels
// are allocated.
constexpr std::uint64_t maxPixelsPerByte = 4096;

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

struct FirstFrame {
    int transparentIndex = -1;
    std::size_t canvasWidth = 0;
    std::size_t canvasHeight = 0;
};

// Reads up to the first frame's descriptor, taking its transparent colour
// from the graphic control block before it. A frame reaching past the
// logical screen (or a screen of no size) widens the canvas to hold it.
bool findFirstFrame(GifFileType* gif, const Request& request, FirstFrame& frame, std::string& failure)
{
    for (;;) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif, &type) != GIF_OK) {
            failure = failureOf(gif->Error);
            return false;
        }
        if (type == TERMINATE_RECORD_TYPE) {
            failure = "the GIF holds no image";
            return false;
        }
        if (type == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* block = nullptr;
            if (DGifGetExtension(gif, &code, &block) != GIF_OK) {
                failure = failureOf(gif->Error);
                return false;
            }
            if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4)
                frame.transparentIndex = (block[1] & 0x01) ? block[4] : -1;
            while (block) {
                if (DGifGetExtensionNext(gif, &block) != GIF_OK) {
                    failure = failureOf(gif->Error);
                    return false;
                }
            }
            continue;
        }
        if (type != IMAGE_DESC_RECORD_TYPE)
            continue;
        if (DGifGetImageDesc(gif) != GIF_OK) {
            failure = failureOf(gif->Error);
            return false;
        }
        const GifImageDesc& image = gif->Image;
        if (image.Left < 0 || image.Top < 0 || image.Width <= 0 || image.Height <= 0) {
            failure = "a GIF frame with no pixels";
            return false;
        }
        frame.canvasWidth = std::max<std::size_t>(std::max(gif->SWidth, 0), std::size_t(image.Left) + image.Width);
        frame.canvasHeight = std::max<std::size_t>(std::max(gif->SHeight, 0), std::size_t(image.Top) + image.Height);
        if (!image.ColorMap && !gif->SColorMap) {
            failure = "a GIF frame without colours";
            return false;
        }
        return checkSize(frame.canvasWidth, frame.canvasHeight, request.maxPixels, failure);
    }
}

// The file read up to its first frame. The reader lives beside giflib's
// handle, which reads through it.
struct OpenGIF {
    Reader reader{};
    GIF gif{nullptr, &closeGIF};
    FirstFrame frame;
};

bool openFirstFrame(Input input, const Request& request, OpenGIF& file, std::string& failure)
{
    file.reader = Reader{input.bytes, input.size, 0};
    int error = 0;
    file.gif.reset(DGifOpen(&file.reader, readBytes, &error));
    if (!file.gif) {
        failure = failureOf(error);
        return false;
    }
    return findFirstFrame(file.gif.get(), request, file.frame, failure);
}

// Rows of an interlaced frame arrive in four passes: every 8th row from 0,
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

// Some of the screen is transparent: the frame has a transparent colour, or leaves part of the screen uncovered.
bool hasAlpha(const GifFileType& gif, const FirstFrame& frame)
{
    const GifImageDesc& image = gif.Image;
    return frame.transparentIndex >= 0 || image.Left > 0 || image.Top > 0 ||
           std::size_t(image.Width) < frame.canvasWidth || std::size_t(image.Height) < frame.canvasHeight;
}

// The bytes after the frame's descriptor hold all of its data there is.
bool holdsFrameData(const OpenGIF& file, std::string& failure)
{
    const GifImageDesc& image = file.gif->Image;
    const std::uint64_t pixels = std::uint64_t(image.Width) * std::uint64_t(image.Height);
    const std::uint64_t left = file.reader.size - file.reader.position;
    if (pixels <= left * maxPixelsPerByte)
        return true;
    failure = "broken GIF data (" + std::to_string(left) + " bytes are too few for a frame of " +
              std::to_string(image.Width) + " x " + std::to_string(image.Height) + " pixels)";
    return false;
}

}

bool readGIFProperties(Input input, const Request& request, Properties& properties, std::string& failure)
{
    OpenGIF file;
    if (!openFirstFrame(input, request, file, failure))
        return false;
    const FirstFrame& frame = file.frame;
    properties.format = Format::gif;
    properties.width = frame.canvasWidth;
    properties.height = frame.canvasHeight;
    properties.orientation = 1;
    properties.hasAlpha = hasAlpha(*file.gif, frame);
    return true;
}

bool decodeGIF(Input input, const Request& request, Decoded& decoded, std::string& failure)
{
    OpenGIF file;
    if (!openFirstFrame(input, request, file, failure) || !holdsFrameData(file, failure))
        return false;
    GifFileType* gif = file.gif.get();
    const FirstFrame& frame = file.frame;
    Canvas& canvas = decoded.canvas;
    if (!canvas.allocate(frame.canvasWidth, frame.canvasHeight, request.maxPixels, true, failure))
        return false;
    const GifImageDesc& image = gif->Image;
    const ColorMapObject* colours = image.ColorMap ? image.ColorMap : gif->SColorMap;
    std::vector<GifPixelType> line(static_cast<std::size_t>(image.Width));
    const std::vector<int> order = rowOrder(image.Height, image.Interlace);
    std::size_t rowsRead = 0;
    bool everyPixelSet = std::size_t(image.Width) == canvas.width() && std::size_t(image.Height) == canvas.height();
    for (int y : order) {
        if (DGifGetLine(gif, line.data(), image.Width) != GIF_OK)
            break;
        ++rowsRead;
        std::uint8_t* out = canvas.row(std::size_t(image.Top) + y) + std::size_t(image.Left) * 4;
        for (GifPixelType index : line) {
            if (index != frame.transparentIndex && index < colours->ColorCount) {
                const GifColorType& colour = colours->Colors[index];
                out[0] = colour.Red;
                out[1] = colour.Green;
                out[2] = colour.Blue;
                out[3] = 255;
            } else {
                everyPixelSet = false;
            }
            out += 4;
        }
    }
    if (rowsRead == 0) {
        failure = failureOf(gif->Error);
        return false;
    }
    // A frame that broke off is opaque where the image has no alpha: one
    // that covers the screen without a transparent colour.
    canvas.opaque = everyPixelSet && (rowsRead == order.size() || !hasAlpha(*gif, frame));
    if (rowsRead < order.size()) {
        for (std::size_t i = rowsRead; i < order.size(); ++i)
            canvas.fillMissing(std::size_t(image.Top) + order[i], std::size_t(image.Top) + order[i] + 1);
        decoded.warning = failureOf(gif->Error) + canvas.missingPartNote();
    }
    return true;
}

}
