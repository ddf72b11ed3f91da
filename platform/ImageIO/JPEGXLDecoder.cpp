// JPEG XL through libjxl: the first frame as it stands on the canvas, with
// straight alpha from libjxl, premultiplied here. The colour: libjxl itself
// renders an image it coded in its own colour space (XYB, nearly every lossy
// one) in sRGB; the pixels of any other come out in the space the file gives,
// whose profile libjxl describes and ColorConversion converts to sRGB. The
// orientation is the file's, applied by the source once the image is shrunk.

#include "Foundation/WorkQueue.h"
#include "ImageIO/ColorProfile.h"
#include "ImageIO/Decoding.h"
#include "ImageIO/Libjxl.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

namespace imageio {

namespace {

using Decoder = std::unique_ptr<JxlDecoder, void (*)(JxlDecoder*)>;
using Runner = std::unique_ptr<void, void (*)(void*)>;

std::string broken(const char* why) { return std::string("broken JPEG XL data (") + why + ")"; }

// The library, a thread pool where one is wanted, and the decoder that uses
// it, which goes first.
struct Session {
    const Libjxl* jxl = nullptr;
    const LibjxlThreads* threads = nullptr;
    Runner runner{nullptr, nullptr};
    Decoder decoder{nullptr, nullptr};
};

bool start(Input input, int events, bool inParallel, Session& session, std::string& failure)
{
    session.jxl = libjxl(failure);
    if (!session.jxl)
        return false;
    const Libjxl& jxl = *session.jxl;
    session.decoder = Decoder(jxl.JxlDecoderCreate(nullptr), jxl.JxlDecoderDestroy);
    if (!session.decoder) {
        failure = "libjxl could not start";
        return false;
    }
    JxlDecoder* decoder = session.decoder.get();
    session.threads = inParallel ? libjxlThreads() : nullptr;
    if (session.threads) {
        session.runner = Runner(session.threads->JxlResizableParallelRunnerCreate(nullptr),
                                session.threads->JxlResizableParallelRunnerDestroy);
        if (session.runner &&
            jxl.JxlDecoderSetParallelRunner(decoder, session.threads->JxlResizableParallelRunner,
                                            session.runner.get()) != JXL_DEC_SUCCESS)
            session.runner.reset();
    }
    if (jxl.JxlDecoderSubscribeEvents(decoder, events) != JXL_DEC_SUCCESS ||
        jxl.JxlDecoderSetKeepOrientation(decoder, JXL_TRUE) != JXL_DEC_SUCCESS ||
        jxl.JxlDecoderSetUnpremultiplyAlpha(decoder, JXL_TRUE) != JXL_DEC_SUCCESS ||
        jxl.JxlDecoderSetInput(decoder, input.bytes, input.size) != JXL_DEC_SUCCESS) {
        failure = "libjxl could not start";
        return false;
    }
    jxl.JxlDecoderCloseInput(decoder);
    return true;
}

// Why the decoder stopped short of the event wanted.
std::string failureOf(JxlDecoderStatus status)
{
    switch (status) {
    case JXL_DEC_NEED_MORE_INPUT:
        return broken("the data ends early");
    case JXL_DEC_SUCCESS:
        return broken("it holds no image");
    default:
        return broken("its codestream cannot be decoded");
    }
}

bool readBasicInfo(const Session& session, const Request& request, JxlBasicInfo& info, std::string& failure)
{
    const JxlDecoderStatus status = session.jxl->JxlDecoderProcessInput(session.decoder.get());
    if (status != JXL_DEC_BASIC_INFO) {
        failure = failureOf(status);
        return false;
    }
    if (session.jxl->JxlDecoderGetBasicInfo(session.decoder.get(), &info) != JXL_DEC_SUCCESS) {
        failure = broken("its header cannot be read");
        return false;
    }
    return checkSize(info.xsize, info.ysize, request.maxPixels, failure);
}

bool isSRGB(const JxlColorEncoding& colour)
{
    return colour.white_point == JXL_WHITE_POINT_D65 && colour.transfer_function == JXL_TRANSFER_FUNCTION_SRGB &&
           (colour.color_space == JXL_COLOR_SPACE_GRAY ||
            (colour.color_space == JXL_COLOR_SPACE_RGB && colour.primaries == JXL_PRIMARIES_SRGB));
}

// Asks for sRGB, and gives the conversion from the colours libjxl then
// delivers: none when they are sRGB.
ColorConversion conversionOf(const Libjxl& jxl, JxlDecoder* decoder, const JxlBasicInfo& info, std::string& problem)
{
    JxlColorEncoding srgb{};
    srgb.color_space = info.num_color_channels == 1 ? JXL_COLOR_SPACE_GRAY : JXL_COLOR_SPACE_RGB;
    srgb.white_point = JXL_WHITE_POINT_D65;
    srgb.primaries = JXL_PRIMARIES_SRGB;
    srgb.transfer_function = JXL_TRANSFER_FUNCTION_SRGB;
    srgb.rendering_intent = JXL_RENDERING_INTENT_PERCEPTUAL;
    // Refused for pixels coded in the file's own colour space: those are
    // converted below.
    jxl.JxlDecoderSetPreferredColorProfile(decoder, &srgb);
    JxlColorEncoding delivered{};
    if (jxl.JxlDecoderGetColorAsEncodedProfile(decoder, PELORIN_JXL_UNUSED_FORMAT JXL_COLOR_PROFILE_TARGET_DATA,
                                               &delivered) == JXL_DEC_SUCCESS &&
        isSRGB(delivered))
        return {};
    std::size_t size = 0;
    if (jxl.JxlDecoderGetICCProfileSize(decoder, PELORIN_JXL_UNUSED_FORMAT JXL_COLOR_PROFILE_TARGET_DATA, &size) !=
            JXL_DEC_SUCCESS ||
        size == 0)
        return {};
    std::vector<std::uint8_t> profile(size);
    if (jxl.JxlDecoderGetColorAsICCProfile(decoder, PELORIN_JXL_UNUSED_FORMAT JXL_COLOR_PROFILE_TARGET_DATA,
                                           profile.data(), profile.size()) != JXL_DEC_SUCCESS)
        return {};
    return ColorConversion::fromICC(profile.data(), profile.size(), PixelLayout::rgba, problem);
}

// 8-bit RGBA, for 8-bit images, straight into the canvas; deeper ones (and
// floating point) as 16-bit RGBA, row by row, rounded to 8 bits here: libjxl's
// own reduction to 8 bits does not round every sample to the nearest.
constexpr JxlPixelFormat rgba8{4, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};
constexpr JxlPixelFormat rgba16{4, JXL_TYPE_UINT16, JXL_NATIVE_ENDIAN, 0};

bool isDeep(const JxlBasicInfo& info)
{
    return info.bits_per_sample > 8 || info.exponent_bits_per_sample > 0 || info.alpha_bits > 8;
}

// Called by libjxl's threads for runs of pixels of different rows at once.
void takeDeepPixels(void* opaque, std::size_t x, std::size_t y, std::size_t count, const void* pixels)
{
    Canvas& canvas = *static_cast<Canvas*>(opaque);
    if (y >= canvas.height() || x > canvas.width() || count > canvas.width() - x)
        return;
    const auto* in = static_cast<const std::uint16_t*>(pixels);
    std::uint8_t* out = canvas.row(y) + x * 4;
    for (std::size_t i = 0; i < count * 4; ++i)
        out[i] = eightBitsOf(in[i], 65535);
}

bool setOutput(const Libjxl& jxl, JxlDecoder* decoder, const JxlBasicInfo& info, Canvas& canvas)
{
    if (isDeep(info))
        return jxl.JxlDecoderSetImageOutCallback(decoder, &rgba16, takeDeepPixels, &canvas) == JXL_DEC_SUCCESS;
    std::size_t size = 0;
    return jxl.JxlDecoderImageOutBufferSize(decoder, &rgba8, &size) == JXL_DEC_SUCCESS &&
           size == canvas.bytesPerRow() * canvas.height() &&
           jxl.JxlDecoderSetImageOutBuffer(decoder, &rgba8, canvas.row(0), size) == JXL_DEC_SUCCESS;
}

bool decodeFirstFrame(const Session& session, const Request& request, const JxlBasicInfo& info, Decoded& decoded,
                      std::string& failure)
{
    const Libjxl& jxl = *session.jxl;
    JxlDecoder* decoder = session.decoder.get();
    Canvas& canvas = decoded.canvas;
    std::string problem;
    ColorConversion colour;
    for (;;) {
        const JxlDecoderStatus status = jxl.JxlDecoderProcessInput(decoder);
        if (status == JXL_DEC_COLOR_ENCODING) {
            colour = conversionOf(jxl, decoder, info, problem);
            continue;
        }
        if (status == JXL_DEC_NEED_IMAGE_OUT_BUFFER) {
            if (!canvas.allocate(info.xsize, info.ysize, request.maxPixels, false, failure))
                return false;
            if (!setOutput(jxl, decoder, info, canvas)) {
                failure = broken("its pixels do not fit its size");
                return false;
            }
            continue;
        }
        if (status == JXL_DEC_FULL_IMAGE && !canvas.empty())
            break;
        failure = failureOf(status);
        return false;
    }
    canvas.opaque = info.alpha_bits == 0;
    colour.convert(canvas.row(0), canvas.width(), canvas.height(), canvas.bytesPerRow());
    addProfileProblem(decoded.warning, problem);
    if (!canvas.opaque)
        canvas.premultiply(0, canvas.height());
    decoded.orientation = static_cast<Orientation>(info.orientation);
    return true;
}

}

bool readJPEGXLProperties(Input input, const Request& request, Properties& properties, std::string& failure)
{
    Session session;
    JxlBasicInfo info{};
    if (!start(input, JXL_DEC_BASIC_INFO, false, session, failure) ||
        !readBasicInfo(session, request, info, failure))
        return false;
    properties.format = Format::jxl;
    setUprightSize(properties, info.xsize, info.ysize, static_cast<Orientation>(info.orientation));
    properties.hasAlpha = info.alpha_bits > 0;
    return true;
}

bool decodeJPEGXL(Input input, const Request& request, Decoded& decoded, std::string& failure)
{
    // A thumbnail is one of many decoded at once, each on a worker of its own.
    const bool inParallel = request.thumbnailSize == 0;
    Session session;
    JxlBasicInfo info{};
    if (!start(input, JXL_DEC_BASIC_INFO | JXL_DEC_COLOR_ENCODING | JXL_DEC_FULL_IMAGE, inParallel, session,
               failure) ||
        !readBasicInfo(session, request, info, failure))
        return false;
    // As many threads as the platform's pool has, and no more than a quarter
    // megapixel each: libjxl's own suggestion asks the system for its cores,
    // which a confined decoder may not.
    if (session.runner) {
        const std::uint64_t pixels = std::uint64_t{info.xsize} * info.ysize;
        const std::uint64_t threads =
            std::clamp<std::uint64_t>(pixels / (512 * 512), 1, WorkQueue::shared().threadCount());
        session.threads->JxlResizableParallelRunnerSetThreads(session.runner.get(), threads);
    }
    return decodeFirstFrame(session, request, info, decoded, failure);
}

}
