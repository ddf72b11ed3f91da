// Lossless animated WebP through libwebp's animation encoder, which keeps
// only the canvases it compares frames on and the frames already compressed.

#include "backend/recording/AnimationEncoder.h"

#include <webp/encode.h>
#include <webp/mux.h>

#include <climits>

namespace backend {

namespace {

struct AnimEncoderDeleter {
    void operator()(WebPAnimEncoder* encoder) const { WebPAnimEncoderDelete(encoder); }
};

// Lossless at little effort: every frame is exact, and the sub-frame of
// what changed is compressed once, never tried lossy beside lossless, and
// never again as a whole key frame. Method 1 at quality 25 costs about what
// method 0 does here, and its files are half the size or less.
WebPConfig losslessConfig()
{
    WebPConfig config;
    WebPConfigInit(&config);
    config.lossless = 1;
    config.exact = 1;
    config.near_lossless = 100;
    config.method = 1;
    config.quality = 25;
    config.thread_level = 0;
    return config;
}

WebPAnimEncoderOptions animationOptions()
{
    WebPAnimEncoderOptions options;
    WebPAnimEncoderOptionsInit(&options);
    options.anim_params.loop_count = 0;   // plays again and again
    options.anim_params.bgcolor = 0xFF000000u;
    options.minimize_size = 0;
    options.allow_mixed = 0;
    options.kmin = 0;
    options.kmax = 0;   // no key frames but the first
    return options;
}

class WebPEncoder final : public AnimationEncoder {
public:
    explicit WebPEncoder(std::unique_ptr<StagedFile> file) : file_(std::move(file)) {}

    bool addFrame(const ScreenImage& frame, Milliseconds start) override
    {
        if (!failure().empty())
            return false;
        if (!encoder_) {
            width_ = frame.width;
            height_ = frame.height;
            const WebPAnimEncoderOptions options = animationOptions();
            encoder_.reset(WebPAnimEncoderNew(width_, height_, &options));
            if (!encoder_)
                return fail("the WebP encoder cannot start");
        }
        if (frame.width != width_ || frame.height != height_)
            return fail("the screen changed its size");
        if (start > INT_MAX)
            return fail("the recording is too long for WebP");
        WebPPicture picture;
        WebPPictureInit(&picture);
        picture.use_argb = 1;
        picture.width = frame.width;
        picture.height = frame.height;
        // Opaque ARGB words, as WebP takes them; the encoder copies them.
        picture.argb = const_cast<std::uint32_t*>(frame.pixels);
        picture.argb_stride = frame.stride / 4;
        const bool added = WebPAnimEncoderAdd(encoder_.get(), &picture, static_cast<int>(start), &config_);
        WebPPictureFree(&picture);
        if (!added)
            return fail(WebPAnimEncoderGetError(encoder_.get()));
        return true;
    }

    bool finish(Milliseconds end) override
    {
        if (!failure().empty())
            return false;
        if (!encoder_)
            return fail("nothing was shown");
        if (end > INT_MAX)
            return fail("the recording is too long for WebP");
        WebPData image;
        WebPDataInit(&image);
        if (!WebPAnimEncoderAdd(encoder_.get(), nullptr, static_cast<int>(end), nullptr) ||
            !WebPAnimEncoderAssemble(encoder_.get(), &image)) {
            WebPDataClear(&image);
            return fail(WebPAnimEncoderGetError(encoder_.get()));
        }
        encoder_.reset();
        const bool written = file_->write(image.bytes, image.size) && file_->commit();
        WebPDataClear(&image);
        return written || fail(file_->failure());
    }

private:

    std::unique_ptr<StagedFile> file_;
    std::unique_ptr<WebPAnimEncoder, AnimEncoderDeleter> encoder_;
    const WebPConfig config_ = losslessConfig();
    int width_ = 0;
    int height_ = 0;
};

}

std::unique_ptr<AnimationEncoder> makeWebPEncoder(std::unique_ptr<StagedFile> file)
{
    return std::make_unique<WebPEncoder>(std::move(file));
}

}
