// HEIF and HEIC, and AVIF, through libheif (HEVC and AV1 pictures): the
// primary image with the file's own transforms (rotation, mirroring,
// cropping) applied, in sRGB when its colr box gives it a colour profile
// (ICC) or other primaries and transfer (nclx; libheif itself applies the
// matrix from YCbCr). Depths past 8 bits are taken from libheif at 16 bits
// and rounded to 8 here: libheif's own reduction drops the low bits.

#include "ImageIO/ColorProfile.h"
#include "ImageIO/Decoding.h"
#include "ImageIO/Libheif.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace imageio {

namespace {

// libheif's own bound on each side, at most.
constexpr int maxSide = 1 << 16;

using Context = std::unique_ptr<heif_context, void (*)(heif_context*)>;
using Handle = std::unique_ptr<heif_image_handle, void (*)(const heif_image_handle*)>;
using Image = std::unique_ptr<heif_image, void (*)(const heif_image*)>;
using Options = std::unique_ptr<heif_decoding_options, void (*)(heif_decoding_options*)>;

std::string failureOf(Format format, const heif_error& error)
{
    return std::string("broken ") + nameOf(format) + " data (" + (error.message ? error.message : "unknown error") +
           ")";
}

// Yields the largest whole root whose square does not pass the value: 40000000 gives 6324, since
// 6324 squared is 39992976 and 6325 squared is 40005625.
std::uint64_t squareRoot(std::uint64_t value)
{
    // A double holds only 53 bits exactly, so the estimate for a large value can land slightly off
    // either way; the two loops below step it back to the exact floor.
    std::uint64_t root = static_cast<std::uint64_t>(std::sqrt(static_cast<double>(value)));
    while (root * root > value)
        --root;
    while ((root + 1) * (root + 1) <= value)
        ++root;
    return root;
}

bool openPrimary(const Libheif& heif, Format format, Input input, const Request& request, Context& context,
                 Handle& handle, std::string& failure)
{
    context.reset(heif.heif_context_alloc());
    if (!context) {
        failure = "libheif could not start";
        return false;
    }
    // libheif bounds each side, of every item and of the canvas a grid of
    // tiles is pasted on, whatever the sizes the file states: with both
    // sides at most the square root of the limit, no picture it makes
    // passes the limit.
    heif.heif_context_set_maximum_image_size_limit(
        context.get(), static_cast<int>(std::min<std::uint64_t>(maxSide, squareRoot(request.maxPixels))));
    heif_error error =
        heif.heif_context_read_from_memory_without_copy(context.get(), input.bytes, input.size, nullptr);
    if (error.code != heif_error_Ok) {
        failure = failureOf(format, error);
        return false;
    }
    heif_image_handle* primary = nullptr;
    error = heif.heif_context_get_primary_image_handle(context.get(), &primary);
    handle.reset(primary);
    if (error.code != heif_error_Ok || !handle) {
        failure = failureOf(format, error);
        return false;
    }
    return checkSize(static_cast<std::uint32_t>(heif.heif_image_handle_get_width(handle.get())),
                     static_cast<std::uint32_t>(heif.heif_image_handle_get_height(handle.get())), request.maxPixels,
                     failure);
}

// A thumbnail the file carries, when its long side reaches `wanted`.
Handle thumbnailOf(const Libheif& heif, const heif_image_handle* primary, std::size_t wanted)
{
    // Stays empty and is returned when no thumbnail fits, which decodeHEIF takes as the sign to
    // decode the photo itself.
    Handle best(nullptr, heif.heif_image_handle_release);
    heif_item_id ids[8];
    // At most eight IDs are written, the size of the array, so further thumbnails are not
    // considered.
    const int count = heif.heif_image_handle_get_list_of_thumbnail_IDs(primary, ids, 8);
    for (int i = 0; i < count; ++i) {
        heif_image_handle* thumbnail = nullptr;
        if (heif.heif_image_handle_get_thumbnail(primary, ids[i], &thumbnail).code != heif_error_Ok)
            continue;
        Handle candidate(thumbnail, heif.heif_image_handle_release);
        const int side =
            std::max(heif.heif_image_handle_get_width(thumbnail), heif.heif_image_handle_get_height(thumbnail));
        // The first thumbnail that is large enough wins, not the smallest. With 256 wanted, one of
        // 160 x 120 is passed over and one of 320 x 240 is taken, even if a closer fit follows.
        // Testing side > 0 first keeps a negative size from turning into a huge unsigned one.
        if (side > 0 && static_cast<std::size_t>(side) >= wanted)
            return candidate;
    }
    return best;
}

// The image's colour as its colr box gives it, converted to sRGB; none
// without one.
ColorConversion conversionOf(const Libheif& heif, const heif_image_handle* handle, PixelLayout layout,
                             std::string& problem)
{
    const heif_color_profile_type type = heif.heif_image_handle_get_color_profile_type(handle);
    if (type == heif_color_profile_type_rICC || type == heif_color_profile_type_prof) {
        std::vector<std::uint8_t> profile(heif.heif_image_handle_get_raw_color_profile_size(handle));
        if (profile.empty() || heif.heif_image_handle_get_raw_color_profile(handle, profile.data()).code != heif_error_Ok)
            return {};
        return ColorConversion::fromICC(profile.data(), profile.size(), layout, problem);
    }
    if (type != heif_color_profile_type_nclx)
        return {};
    heif_color_profile_nclx* made = nullptr;
    const heif_error error = heif.heif_image_handle_get_nclx_color_profile(handle, &made);
    // libheif may have made the profile before it found a value it refuses.
    const std::unique_ptr<heif_color_profile_nclx, void (*)(heif_color_profile_nclx*)> nclx(
        made, heif.heif_nclx_color_profile_free);
    if (error.code != heif_error_Ok || !nclx)
        return {};
    CodedColour colour;
    colour.primaries = nclx->color_primaries;
    colour.transfer = nclx->transfer_characteristics;
    colour.red[0] = nclx->color_primary_red_x;
    colour.red[1] = nclx->color_primary_red_y;
    colour.green[0] = nclx->color_primary_green_x;
    colour.green[1] = nclx->color_primary_green_y;
    colour.blue[0] = nclx->color_primary_blue_x;
    colour.blue[1] = nclx->color_primary_blue_y;
    colour.white[0] = nclx->color_primary_white_x;
    colour.white[1] = nclx->color_primary_white_y;
    return ColorConversion::fromCodedColour(colour, layout, problem);
}

// The decoded plane's rows into the canvas as 8-bit RGBA: from a byte a
// sample, or from `bits` in two, little-endian.
void copyRows(const std::uint8_t* plane, std::size_t stride, int bytesPerSample, int bits, int channels,
              Canvas& canvas)
{
    const std::uint32_t maximum = (std::uint32_t{1} << bits) - 1;
    for (std::size_t y = 0; y < canvas.height(); ++y) {
        const std::uint8_t* in = plane + y * stride;
        std::uint8_t* out = canvas.row(y);
        if (channels == 4 && bytesPerSample == 1) {
            std::memcpy(out, in, canvas.bytesPerRow());
            continue;
        }
        for (std::size_t x = 0; x < canvas.width(); ++x, out += 4) {
            out[3] = 255;
            for (int c = 0; c < channels; ++c, in += bytesPerSample)
                out[c] = bytesPerSample == 1 ? in[0] : eightBitsOf(in[0] | std::uint32_t{in[1]} << 8, maximum);
        }
    }
}

// `colours`: the image whose colr box tells the pixels' colours (a
// thumbnail without a box of its own has its photo's).
bool decodeHandle(const Libheif& heif, Format format, const heif_image_handle* handle,
                  const heif_image_handle* colours, const Request& request, Canvas& canvas, std::string& warning,
                  std::string& failure)
{
    const bool hasAlpha = heif.heif_image_handle_has_alpha_channel(handle) != 0;
    const bool deep = heif.heif_image_handle_get_luma_bits_per_pixel(handle) > 8;
    Options options(heif.heif_decoding_options_alloc(), heif.heif_decoding_options_free);
    if (!options) {
        failure = "libheif could not start";
        return false;
    }
    options->ignore_transformations = 0;
    const heif_chroma chroma = deep ? (hasAlpha ? heif_chroma_interleaved_RRGGBBAA_LE : heif_chroma_interleaved_RRGGBB_LE)
                                    : (hasAlpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB);
    heif_image* decoded = nullptr;
    const heif_error error = heif.heif_decode_image(handle, &decoded, heif_colorspace_RGB, chroma, options.get());
    Image image(decoded, heif.heif_image_release);
    if (error.code != heif_error_Ok || !image) {
        failure = failureOf(format, error);
        return false;
    }
    int stride = 0;
    const std::uint8_t* plane = heif.heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
    const int width = heif.heif_image_get_width(image.get(), heif_channel_interleaved);
    const int height = heif.heif_image_get_height(image.get(), heif_channel_interleaved);
    // A grid of tiles states its own size apart from the image's: one that
    // disagrees is refused, so that the image has the size its header told.
    const int statedWidth = heif.heif_image_handle_get_width(handle);
    const int statedHeight = heif.heif_image_handle_get_height(handle);
    if (width != statedWidth || height != statedHeight) {
        failure = std::string("broken ") + nameOf(format) + " data (its pixels are " + std::to_string(width) +
                  " x " + std::to_string(height) + ", its header says " + std::to_string(statedWidth) + " x " +
                  std::to_string(statedHeight) + ")";
        return false;
    }
    const int channels = hasAlpha ? 4 : 3;
    const int bits = deep ? heif.heif_image_get_bits_per_pixel_range(image.get(), heif_channel_interleaved) : 8;
    const int bytesPerSample = deep ? 2 : 1;
    if (!plane || width <= 0 || height <= 0 || stride < width * channels * bytesPerSample || bits < 8 || bits > 16 ||
        heif.heif_image_get_bits_per_pixel(image.get(), heif_channel_interleaved) != channels * bytesPerSample * 8) {
        failure = std::string("a ") + nameOf(format) + " image that could not be made RGB";
        return false;
    }
    if (!canvas.allocate(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), request.maxPixels,
                         false, failure))
        return false;
    copyRows(plane, static_cast<std::size_t>(stride), bytesPerSample, bits, channels, canvas);
    canvas.opaque = !hasAlpha;
    const bool premultiplied = hasAlpha && heif.heif_image_handle_is_premultiplied_alpha(handle);
    std::string problem;
    const ColorConversion colour =
        conversionOf(heif, colours, premultiplied ? PixelLayout::premultipliedRGBA : PixelLayout::rgba, problem);
    colour.convert(canvas.row(0), canvas.width(), canvas.height(), canvas.bytesPerRow());
    addProfileProblem(warning, problem);
    if (hasAlpha && !premultiplied)
        canvas.premultiply(0, canvas.height());
    return true;
}

// The library, the file's context and its primary image, opened together;
// the image goes before the context it belongs to.
struct Primary {
    const Libheif* heif = nullptr;
    Format format = Format::heif;
    // The null deleters are placeholders, never called while the pointers are null;
    // openPrimaryImage puts the real ones in before anything is opened.
    Context context{nullptr, nullptr};
    Handle handle{nullptr, nullptr};
};

bool openPrimaryImage(Input input, const Request& request, Primary& primary, std::string& failure)
{
    primary.heif = libheif(failure);
    if (!primary.heif)
        return false;
    primary.format = formatOf(input);
    primary.context = Context(nullptr, primary.heif->heif_context_free);
    primary.handle = Handle(nullptr, primary.heif->heif_image_handle_release);
    return openPrimary(*primary.heif, primary.format, input, request, primary.context, primary.handle, failure);
}

}

bool readHEIFProperties(Input input, const Request& request, Properties& properties, std::string& failure)
{
    Primary primary;
    if (!openPrimaryImage(input, request, primary, failure))
        return false;
    const Libheif& heif = *primary.heif;
    properties.format = primary.format;
    properties.width = static_cast<std::size_t>(heif.heif_image_handle_get_width(primary.handle.get()));
    properties.height = static_cast<std::size_t>(heif.heif_image_handle_get_height(primary.handle.get()));
    properties.orientation = 1;   // the file's transforms are applied on decoding
    properties.hasAlpha = heif.heif_image_handle_has_alpha_channel(primary.handle.get()) != 0;
    return true;
}

bool decodeHEIF(Input input, const Request& request, Decoded& decoded, std::string& failure)
{
    Primary primary;
    if (!openPrimaryImage(input, request, primary, failure))
        return false;
    const Libheif& heif = *primary.heif;
    // Debian's libheif from 1.16 on decodes AV1 through a plugin of its own.
    if (primary.format == Format::avif && !heif.heif_have_decoder_for_format(heif_compression_AV1)) {
        failure = "AVIF photos need an AV1 decoder for libheif (libheif-plugin-dav1d or libheif-plugin-aomdec)";
        return false;
    }
    Handle thumbnail = request.thumbnailSize > 0 ? thumbnailOf(heif, primary.handle.get(), request.thumbnailSize)
                                                 : Handle(nullptr, heif.heif_image_handle_release);
    if (thumbnail) {
        const bool ownColours =
            heif.heif_image_handle_get_color_profile_type(thumbnail.get()) != heif_color_profile_type_not_present;
        if (decodeHandle(heif, primary.format, thumbnail.get(), ownColours ? thumbnail.get() : primary.handle.get(), request,
                         decoded.canvas, decoded.warning, failure))
            return true;
    }
    return decodeHandle(heif, primary.format, primary.handle.get(), primary.handle.get(), request, decoded.canvas, decoded.warning,
                        failure);
}

}
