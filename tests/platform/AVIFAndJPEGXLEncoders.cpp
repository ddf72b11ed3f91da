/*
 * Makes pictures as interleaved samples of any depth up to 16 bits and codes them as AVIF through
 * libheif or as JPEG XL through libjxl. A test fills a Samples from pixels, a ramp or gradients,
 * hands it to one of the encoders, and compares the decoded file with what rgba8 computes from the
 * same samples. libheif wants each channel in a plane of its own, while libjxl takes the
 * interleaved samples once they are turned into bytes, 16-bit words or floats. Failures that the
 * encoders detect come back as empty Bytes, with a reason for AVIF only.
 */
#include "AVIFAndJPEGXLEncoders.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

#include <jxl/encode.h>
#include <libheif/heif.h>
#include <libheif/heif_version.h>

// Works in whole numbers and rounds twice, first to 8 bits and then on premultiplying. Tests
// without loss allow no error, so the order and the rounding of both steps count.
Bytes Samples::rgba8() const
{
    const std::uint32_t maximum = (std::uint32_t{1} << bitDepth) - 1;
    // This is value * 255 / maximum rounded to the nearest: both sides are doubled so that adding
    // maximum adds one half. At 10 bits, 3 gives (1530 + 1023) / 2046 = 1, where dropping the low
    // two bits would give 0. Even 65535 * 510 fits in 32 bits.
    auto eight = [&](std::uint16_t value) {
        return static_cast<std::uint8_t>((std::uint32_t{value} * 510 + maximum) / (2 * maximum));
    };
    Bytes pixels;
    pixels.reserve(width * height * 4);
    for (std::size_t i = 0; i < width * height; ++i) {
        const std::uint16_t* pixel = values.data() + i * channels;
        const bool grey = channels <= 2;
        const unsigned alpha = hasAlpha() ? eight(pixel[channels - 1]) : 255;
        for (int c = 0; c < 3; ++c) {
            // Grey repeats its one sample in red, green and blue. Reading pixel[c] there would run
            // into the alpha or the next pixel.
            const unsigned colour = eight(pixel[grey ? 0 : c]);
            // colour * alpha / 255 rounded to the nearest: 200 at alpha 128 gives (51200 + 255) /
            // 510 = 100. At alpha 255 the colour stays as it is.
            pixels.push_back(static_cast<std::uint8_t>((2 * colour * alpha + 255) / 510));
        }
        pixels.push_back(static_cast<std::uint8_t>(alpha));
    }
    return pixels;
}

// The pixels must hold width * height * channels bytes, in the order Samples uses. They are
// widened to 16 bits but keep their values.
Samples eightBitSamples(std::size_t width, std::size_t height, const Bytes& pixels, int channels)
{
    return Samples{width, height, channels, 8, std::vector<std::uint16_t>(pixels.begin(), pixels.end())};
}

// Both sides must be at least 1, since the levels are divided by the pixel count. Every level
// appears once there are as many pixels as levels: 32 x 16 at 8 bits steps by 1 and goes through
// all 256 twice, while 64 x 64 at 16 bits steps by 65536 / 4096 | 1 = 17 and takes 4096 of them.
Samples rampSamples(std::size_t width, std::size_t height, int channels, int bitDepth)
{
    Samples samples{width, height, channels, bitDepth};
    const std::uint32_t levels = std::uint32_t{1} << bitDepth;
    const std::size_t count = width * height;
    // Odd, so that the steps go through every residue of a depth's levels.
    const std::uint32_t step = std::max<std::uint32_t>(1, static_cast<std::uint32_t>(levels / count)) | 1;
    // Each channel starts a share of the range further on: with three channels at 8 bits, the
    // first pixel is 0, 85, 170. The remainder wraps values past the top back to 0.
    for (std::size_t i = 0; i < count; ++i)
        for (int c = 0; c < channels; ++c)
            samples.values.push_back(
                static_cast<std::uint16_t>((i * step + std::uint64_t{levels} * c / channels) % levels));
    return samples;
}

Samples photoSamples(std::size_t width, std::size_t height, int channels, int bitDepth)
{
    Samples samples{width, height, channels, bitDepth};
    const double maximum = double((1u << bitDepth) - 1);
    for (std::size_t y = 0; y < height; ++y)
        for (std::size_t x = 0; x < width; ++x) {
            // The divisor is at least 1, so a picture one pixel wide or high gets 0 here and not a
            // division by zero.
            const double across = double(x) / double(std::max<std::size_t>(1, width - 1));
            const double down = double(y) / double(std::max<std::size_t>(1, height - 1));
            const double alpha = 0.25 + 0.75 * down;
            // With two channels the second is the alpha, and with four the last is. The top left
            // pixel has the levels 0, 0, 1 and 0.25, the bottom right one 1, 1, 0 and 1, so each
            // stays within 0 to 1.
            const double levels[4] = {across, channels == 2 ? alpha : down, 1.0 - (across + down) / 2, alpha};
            for (int c = 0; c < channels; ++c)
                samples.values.push_back(static_cast<std::uint16_t>(levels[c] * maximum + 0.5));
        }
    return samples;
}

namespace {

// One channel of the samples into a plane of its own.
void addPlane(heif_image* image, heif_channel channel, const Samples& samples, int index)
{
    const int w = static_cast<int>(samples.width);
    const int h = static_cast<int>(samples.height);
    heif_image_add_plane(image, channel, w, h, samples.bitDepth);
    int stride = 0;
    // libheif chooses the stride, in bytes, and it may be longer than a row of samples. Rows are
    // therefore found through it and not through the width.
    std::uint8_t* plane = heif_image_get_plane(image, channel, &stride);
    for (std::size_t y = 0; y < samples.height; ++y)
        for (std::size_t x = 0; x < samples.width; ++x) {
            // Picks this channel out of the interleaved samples. Above 8 bits a sample takes two
            // bytes, in the machine's own order, and memcpy needs no aligned address for them.
            const std::uint16_t value = samples.values[(y * samples.width + x) * samples.channels + index];
            if (samples.bitDepth == 8)
                plane[y * stride + x] = static_cast<std::uint8_t>(value);
            else
                std::memcpy(plane + y * stride + x * 2, &value, 2);
        }
}

}

Bytes encodeAVIF(const Samples& samples, const AVIFOptions& options, std::string& missing)
{
    Bytes file;
    if (!heif_have_encoder_for_format(heif_compression_AV1)) {
        missing = "libheif has no AV1 encoder here";
        return file;
    }
    const bool grey = samples.channels <= 2;
    // Lossless overrides the chroma asked for, since subsampling would already drop colour
    // samples.
    const int chroma = options.lossless ? 444 : options.chroma;
#if LIBHEIF_NUMERIC_VERSION < 0x01100000
    // At 10 bits only 4:2:2 colour without alpha goes on; 8 and 12 bits pass in any layout. The
    // return has to come before the encoding, as an abort would end the whole test program.
    if (samples.bitDepth == 10 && (chroma != 422 || grey || samples.hasAlpha())) {
        missing = "libheif before 1.16 gives libaom a profile for 10-bit pictures other than 4:2:2 colour that "
                  "libaom aborts on";
        return file;
    }
#endif
    std::unique_ptr<heif_context, void (*)(heif_context*)> context(heif_context_alloc(), heif_context_free);
    heif_encoder* made = nullptr;
    heif_context_get_encoder_for_format(context.get(), heif_compression_AV1, &made);
    std::unique_ptr<heif_encoder, void (*)(heif_encoder*)> encoder(made, heif_encoder_release);
    if (heif_encoder_set_parameter_string(encoder.get(), "chroma", std::to_string(chroma).c_str()).code !=
        heif_error_Ok) {
        missing = "libheif's AV1 encoder here cannot make 4:" + std::to_string(chroma);
        return file;
    }
    if (options.lossless)
        heif_encoder_set_lossless(encoder.get(), 1);
    else
        heif_encoder_set_lossy_quality(encoder.get(), 90);

    heif_image* created = nullptr;
    // Colour is handed over as full RGB planes whatever the chroma: the encoder's parameter set
    // above decides the subsampling in the file.
    heif_image_create(int(samples.width), int(samples.height), grey ? heif_colorspace_monochrome : heif_colorspace_RGB,
                      grey ? heif_chroma_monochrome : heif_chroma_444, &created);
    std::unique_ptr<heif_image, void (*)(const heif_image*)> image(created, heif_image_release);
    if (grey) {
        addPlane(image.get(), heif_channel_Y, samples, 0);
    } else {
        addPlane(image.get(), heif_channel_R, samples, 0);
        addPlane(image.get(), heif_channel_G, samples, 1);
        addPlane(image.get(), heif_channel_B, samples, 2);
    }
    // Alpha is the last channel, so its index is 1 beside grey and 3 beside RGB.
    if (samples.hasAlpha())
        addPlane(image.get(), heif_channel_Alpha, samples, samples.channels - 1);
    if (!options.iccProfile.empty())
        heif_image_set_raw_color_profile(image.get(), "prof", options.iccProfile.data(), options.iccProfile.size());
    std::unique_ptr<heif_color_profile_nclx, void (*)(heif_color_profile_nclx*)> nclx(heif_nclx_color_profile_alloc(),
                                                                                   heif_nclx_color_profile_free);
    std::unique_ptr<heif_encoding_options, void (*)(heif_encoding_options*)> encoding(heif_encoding_options_alloc(),
                                                                                   heif_encoding_options_free);
    if (options.lossless) {
        // RGB coded as it is (the identity matrix), so that no sample changes.
        nclx->matrix_coefficients = heif_matrix_coefficients_RGB_GBR;
        nclx->full_range_flag = 1;
        heif_image_set_nclx_color_profile(image.get(), nclx.get());
        // The options keep only a pointer, so nclx has to live until the encoding below is done.
        encoding->output_nclx_profile = nclx.get();
    }
    encoding->image_orientation = static_cast<heif_orientation>(options.orientation);
    const heif_error error =
        heif_context_encode_image(context.get(), image.get(), encoder.get(), encoding.get(), nullptr);
    if (error.code != heif_error_Ok) {
        missing = std::string("libheif's AV1 encoder failed: ") + error.message;
        return file;
    }
    return writtenHEIF(context.get());
}

Bytes encodeJPEGXL(const Samples& samples, const JPEGXLOptions& options)
{
    std::unique_ptr<JxlEncoder, void (*)(JxlEncoder*)> encoder(JxlEncoderCreate(nullptr), JxlEncoderDestroy);
    JxlEncoder* jxl = encoder.get();
    JxlEncoderUseContainer(jxl, options.container ? JXL_TRUE : JXL_FALSE);
    JxlBasicInfo info;
    JxlEncoderInitBasicInfo(&info);
    info.xsize = static_cast<std::uint32_t>(samples.width);
    info.ysize = static_cast<std::uint32_t>(samples.height);
    info.num_color_channels = samples.channels <= 2 ? 1 : 3;
    // Floats are declared as 32 bits with 8 of exponent, the IEEE single format. An exponent of 0
    // bits declares whole numbers.
    info.bits_per_sample = options.floats ? 32 : static_cast<std::uint32_t>(samples.bitDepth);
    info.exponent_bits_per_sample = options.floats ? 8 : 0;
    if (samples.hasAlpha()) {
        // libjxl counts alpha as an extra channel and not among the colour channels. The pixel
        // format further down does count it, with all the samples of a pixel.
        info.num_extra_channels = 1;
        info.alpha_bits = info.bits_per_sample;
        info.alpha_exponent_bits = info.exponent_bits_per_sample;
    }
    info.orientation = static_cast<JxlOrientation>(options.orientation);
    // Lossless coding needs the original colour space kept. Otherwise libjxl codes in its own XYB
    // space, which does not give the samples back exactly.
    info.uses_original_profile = options.lossless ? JXL_TRUE : JXL_FALSE;
    if (JxlEncoderSetBasicInfo(jxl, &info) != JXL_ENC_SUCCESS)
        return {};
    if (options.iccProfile.empty()) {
        JxlColorEncoding srgb;
        JxlColorEncodingSetToSRGB(&srgb, samples.channels <= 2 ? JXL_TRUE : JXL_FALSE);
        JxlEncoderSetColorEncoding(jxl, &srgb);
    } else if (JxlEncoderSetICCProfile(jxl, options.iccProfile.data(), options.iccProfile.size()) != JXL_ENC_SUCCESS) {
        return {};
    }
    JxlEncoderFrameSettings* settings = JxlEncoderFrameSettingsCreate(jxl, nullptr);
    if (options.lossless)
        JxlEncoderSetFrameLossless(settings, JXL_TRUE);
    else
        JxlEncoderSetFrameDistance(settings, 0.5f);

    const std::uint32_t channels = static_cast<std::uint32_t>(samples.channels);
    // Scales the samples to 0 to 1 for floats, or to 0 to 65535 for words: at 10 bits 512 becomes
    // 32800 and 1023 becomes 65535, while 16-bit samples keep their values.
    const double maximum = double((1u << samples.bitDepth) - 1);
    // Declared outside the branches because buffer points into one of them until the frame has
    // been added.
    std::vector<float> floats;
    std::vector<std::uint8_t> bytes;
    std::vector<std::uint16_t> words;
    const void* buffer = nullptr;
    std::size_t size = 0;
    JxlPixelFormat format{channels, JXL_TYPE_UINT16, JXL_NATIVE_ENDIAN, 0};
    if (options.floats) {
        for (std::uint16_t value : samples.values)
            floats.push_back(static_cast<float>(value / maximum));
        format.data_type = JXL_TYPE_FLOAT;
        buffer = floats.data();
        size = floats.size() * sizeof(float);
    } else if (samples.bitDepth == 8) {
        bytes.assign(samples.values.begin(), samples.values.end());
        format.data_type = JXL_TYPE_UINT8;
        buffer = bytes.data();
        size = bytes.size();
    } else {
        // 16 bits a sample, the depth's levels spread over them.
        for (std::uint16_t value : samples.values)
            words.push_back(static_cast<std::uint16_t>(value * 65535.0 / maximum + 0.5));
        buffer = words.data();
        size = words.size() * 2;
    }
    if (JxlEncoderAddImageFrame(settings, &format, buffer, size) != JXL_ENC_SUCCESS)
        return {};
    // Says that no further frame follows. Without it the encoder would not finish the file.
    JxlEncoderCloseInput(jxl);
    Bytes file(4096);
    std::size_t written = 0;
    for (;;) {
        // Taken anew in each round, since the resize below may move the bytes. What is already
        // written stays, and the encoder goes on behind it.
        std::uint8_t* next = file.data() + written;
        std::size_t room = file.size() - written;
        const JxlEncoderStatus status = JxlEncoderProcessOutput(jxl, &next, &room);
        written = static_cast<std::size_t>(next - file.data());
        if (status == JXL_ENC_SUCCESS)
            break;
        if (status != JXL_ENC_NEED_MORE_OUTPUT)
            return {};
        // Doubles the room, from 4096 to 8192 and so on, and asks again. The surplus is cut off
        // after the loop.
        file.resize(file.size() * 2);
    }
    file.resize(written);
    return file;
}
