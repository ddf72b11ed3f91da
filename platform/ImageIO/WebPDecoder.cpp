// WebP through libwebp: lossy, lossless, with alpha; of an animation, the
// first frame as it appears on the canvas.

#include "ImageIO/ColorProfile.h"
#include "ImageIO/Decoding.h"

#include <cstring>
#include <memory>

#include <webp/decode.h>
#include <webp/demux.h>

namespace imageio {

namespace {

const char* describe(VP8StatusCode status)
{
    switch (status) {
    case VP8_STATUS_OUT_OF_MEMORY:
        return "out of memory";
    case VP8_STATUS_INVALID_PARAM:
        return "invalid parameter";
    case VP8_STATUS_BITSTREAM_ERROR:
        return "bitstream error";
    case VP8_STATUS_UNSUPPORTED_FEATURE:
        return "unsupported feature";
    case VP8_STATUS_SUSPENDED:
    case VP8_STATUS_NOT_ENOUGH_DATA:
        return "the data ends early";
    default:
        return "unknown error";
    }
}

std::string failureOf(VP8StatusCode status) { return std::string("broken WebP data (") + describe(status) + ")"; }

// Looks at the header alone, so an image over the pixel limit is turned down before memory is set
// aside for its pixels.
bool readFeatures(Input input, const Request& request, WebPBitstreamFeatures& features, std::string& failure)
{
    const VP8StatusCode status = WebPGetFeatures(input.bytes, input.size, &features);
    if (status != VP8_STATUS_OK) {
        failure = failureOf(status);
        return false;
    }
    return checkSize(static_cast<std::uint32_t>(features.width), static_cast<std::uint32_t>(features.height),
                     request.maxPixels, failure);
}

// The colour profile's conversion to sRGB, none without one. The pixels
// are premultiplied where the image has alpha.
ColorConversion conversionOf(Input input, const WebPBitstreamFeatures& features, std::string& problem)
{
    const WebPData data{input.bytes, input.size};
    // The partial demuxer accepts a file that breaks off, so a profile stored before the break
    // still applies to the rows that decodeStill rescues. Getting no demuxer is not a failure
    // here: the image then goes without conversion and the decoding itself reports what is broken.
    std::unique_ptr<WebPDemuxer, void (*)(WebPDemuxer*)> demuxer(WebPDemuxPartial(&data, nullptr), &WebPDemuxDelete);
    if (!demuxer || !(WebPDemuxGetI(demuxer.get(), WEBP_FF_FORMAT_FLAGS) & ICCP_FLAG))
        return {};
    WebPChunkIterator chunk;
    if (!WebPDemuxGetChunk(demuxer.get(), "ICCP", 1, &chunk))
        return {};
    ColorConversion colour = ColorConversion::fromICC(
        chunk.chunk.bytes, chunk.chunk.size,
        features.has_alpha ? PixelLayout::premultipliedRGBA : PixelLayout::rgba, problem);
    // The iterator gives access to the profile's bytes, so it is released only after fromICC has
    // read them.
    WebPDemuxReleaseChunkIterator(&chunk);
    return colour;
}

// The animation decoder composes the frame onto the whole canvas, so a first frame smaller than
// the animation still arrives at full size and in its place. The thumbnail size plays no part
// here.
bool decodeFirstFrame(Input input, const Request& request, const WebPBitstreamFeatures& features,
                      const ColorConversion& colour, Canvas& canvas, std::string& failure)
{
    WebPAnimDecoderOptions options;
    if (!WebPAnimDecoderOptionsInit(&options)) {
        failure = "libwebp could not start";
        return false;
    }
    // Premultiplied output, set after the defaults are filled in and before the decoder is made.
    // It agrees with the layout conversionOf chose: without alpha every pixel has alpha 255, and
    // premultiplied and plain values are the same.
    options.color_mode = MODE_rgbA;
    options.use_threads = 0;
    const WebPData data{input.bytes, input.size};
    std::unique_ptr<WebPAnimDecoder, void (*)(WebPAnimDecoder*)> decoder(WebPAnimDecoderNew(&data, &options),
                                                                         &WebPAnimDecoderDelete);
    WebPAnimInfo info;
    if (!decoder || !WebPAnimDecoderGetInfo(decoder.get(), &info)) {
        failure = "broken WebP animation";
        return false;
    }
    if (!canvas.allocate(info.canvas_width, info.canvas_height, request.maxPixels, false, failure))
        return false;
    std::uint8_t* frame = nullptr;
    int timestamp = 0;
    if (!WebPAnimDecoderGetNext(decoder.get(), &frame, &timestamp) || !frame) {
        failure = "broken WebP animation (its first frame cannot be decoded)";
        return false;
    }
    // The frame belongs to the decoder and goes away with it, hence the copy. A single copy of all
    // rows relies on the canvas having no padding, since the decoder's rows are exactly width * 4
    // bytes apart.
    std::memcpy(canvas.row(0), frame, canvas.bytesPerRow() * canvas.height());
    colour.convert(canvas.row(0), canvas.width(), canvas.height(), canvas.bytesPerRow());
    canvas.opaque = !features.has_alpha;
    return true;
}

// A still image, straight into the canvas; when the data breaks off, the
// rows decoded so far are kept.
bool decodeStill(Input input, const Request& request, const WebPBitstreamFeatures& features,
                 const ColorConversion& colour, Decoded& decoded, std::string& failure)
{
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config)) {
        failure = "libwebp could not start";
        return false;
    }
    std::size_t width = static_cast<std::size_t>(features.width);
    std::size_t height = static_cast<std::size_t>(features.height);
    if (request.thumbnailSize > 0) {
        // Lets libwebp scale while it decodes, so the canvas needs memory for the small size only.
        // An image of 4000 x 3000 with a thumbnail size of 1000 is decoded to 1000 x 750; one that
        // already fits is decoded without the scaler.
        fittedSize(width, height, request.thumbnailSize, width, height);
        if (width != static_cast<std::size_t>(features.width) || height != static_cast<std::size_t>(features.height)) {
            config.options.use_scaling = 1;
            config.options.scaled_width = static_cast<int>(width);
            config.options.scaled_height = static_cast<int>(height);
        }
    }
    Canvas& canvas = decoded.canvas;
    if (!canvas.allocate(width, height, request.maxPixels, false, failure))
        return false;
    canvas.opaque = !features.has_alpha;
    // Must match the layout conversionOf gave the colour conversion, or the profile would be
    // applied to premultiplied values as if they were plain.
    config.output.colorspace = features.has_alpha ? MODE_rgbA : MODE_RGBA;
    // libwebp writes directly into the canvas, within the stride and size given here, so the
    // canvas must keep its memory until decoding is over.
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = canvas.row(0);
    config.output.u.RGBA.stride = static_cast<int>(canvas.bytesPerRow());
    config.output.u.RGBA.size = canvas.bytesPerRow() * canvas.height();

    // The incremental decoder is used although all data is handed over at once, because it can
    // tell how many rows were finished when the data ends early.
    std::unique_ptr<WebPIDecoder, void (*)(WebPIDecoder*)> decoder(WebPIDecode(nullptr, 0, &config), &WebPIDelete);
    if (!decoder) {
        failure = "libwebp could not start";
        return false;
    }
    const VP8StatusCode status = WebPIUpdate(decoder.get(), input.bytes, input.size);
    if (status == VP8_STATUS_OK) {
        colour.convert(canvas.row(0), canvas.width(), canvas.height(), canvas.bytesPerRow());
        return true;
    }
    // The returned pointer serves only as a test, since the rows are already in the canvas.
    // Without one finished row there is nothing to show, and the image fails.
    int rows = 0;
    if (!WebPIDecGetRGB(decoder.get(), &rows, nullptr, nullptr, nullptr) || rows <= 0) {
        failure = failureOf(status);
        return false;
    }
    // Only finished rows are converted, and the rest is filled afterwards, so the filling does not
    // pass through the colour conversion. The caller gets success with a warning.
    colour.convert(canvas.row(0), canvas.width(), static_cast<std::size_t>(rows), canvas.bytesPerRow());
    canvas.fillMissingFrom(static_cast<std::size_t>(rows));
    decoded.warning = failureOf(status) + canvas.missingPartNote();
    return true;
}

}

// Works from the header without decoding pixels, so it can succeed for a file whose image data is
// broken further on.
bool readWebPProperties(Input input, const Request& request, Properties& properties, std::string& failure)
{
    WebPBitstreamFeatures features;
    if (!readFeatures(input, request, features, failure))
        return false;
    properties.format = Format::webp;
    properties.width = static_cast<std::size_t>(features.width);
    properties.height = static_cast<std::size_t>(features.height);
    properties.orientation = 1;
    properties.hasAlpha = features.has_alpha != 0;
    return true;
}

bool decodeWebP(Input input, const Request& request, Decoded& decoded, std::string& failure)
{
    WebPBitstreamFeatures features;
    if (!readFeatures(input, request, features, failure))
        return false;
    // A faulty profile does not stop the decoding. Its message is kept apart and added last,
    // because decodeStill assigns the warning and would overwrite anything put there earlier; when
    // decoding fails, it is dropped.
    std::string profileProblem;
    const ColorConversion colour = conversionOf(input, features, profileProblem);
    const bool decodedAny = features.has_animation
                                ? decodeFirstFrame(input, request, features, colour, decoded.canvas, failure)
                                : decodeStill(input, request, features, colour, decoded, failure);
    if (decodedAny)
        addProfileProblem(decoded.warning, profileProblem);
    return decodedAny;
}

}
