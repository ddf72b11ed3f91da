// Lossless animated WebP, streamed to the staged file as the frames come:
// each frame is the rectangle that changed since the frame before, compressed
// on its own by libwebp's still-image encoder and put in an animation frame
// at its place on the canvas, held back only until the next frame's start
// gives its duration. The file's size in its header is filled in at the end.
//
// The encoder's own animation assembler is not used: it tries each frame
// against several candidate rectangles and settings, which costs several
// times the compression of one rectangle. Here there is nothing to choose:
// the screen is opaque, so within the rectangle a pixel that did not change
// is made clear and blended over the frame before (which leaves that one's
// pixel exactly), and one that did is opaque and replaces it. Long runs of
// clear pixels compress to little. Nothing is disposed: each frame starts
// from the one before.

#include "recording/AnimationEncoder.h"
#include "recording/FrameCanvas.h"
#include "recording/HeldFrame.h"

#include <webp/encode.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace recording {

namespace {

constexpr Milliseconds longestDuration = 0xFFFFFF;   // 24 bits
constexpr std::uint64_t largestFile = 0xFFFFFFFFull;   // its size, less 8, is a 32-bit field
constexpr int largestSide = 1 << 14;
constexpr std::size_t stillHeader = 12;   // "RIFF", size, "WEBP" before a still image's one chunk
constexpr std::uint8_t animationAndAlphaFlags = 0x12;
constexpr std::uint8_t blend = 0x00;
constexpr std::uint8_t doNotBlend = 0x02;
constexpr std::uint32_t clear = 0;

// Lossless at little effort, every pixel exact (clear ones too, so that they
// stay alike and compress). On frames of the spinning cube, method 2 at
// quality 0 takes about 1.5 times as long as method 0 for half the size.
WebPConfig losslessConfig()
{
    WebPConfig config;
    WebPConfigInit(&config);
    config.lossless = 1;
    config.exact = 1;
    config.near_lossless = 100;
    config.method = 2;
    config.quality = 0;
    config.thread_level = 0;
    return config;
}

// Little-endian fields of the container.
template <std::size_t size>
void putLE(std::uint8_t* at, std::uint64_t value)
{
    for (std::size_t i = 0; i < size; ++i)
        at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

int appendTo(const std::uint8_t* data, std::size_t size, const WebPPicture* picture)
{
    auto* out = static_cast<std::vector<std::uint8_t>*>(picture->custom_ptr);
    out->insert(out->end(), data, data + size);
    return 1;
}

class WebPEncoder final : public AnimationEncoder {
public:
    explicit WebPEncoder(std::unique_ptr<StagedFile> file) : file_(std::move(file)) {}

    bool addFrame(const backend::ScreenImage& frame, Milliseconds start) override
    {
        if (!failure().empty())
            return false;
        if (canvas_.empty() && !beginImage(frame))
            return false;
        if (frame.width != canvas_.width() || frame.height != canvas_.height())
            return fail("the screen changed its size");
        const bool first = framesWritten_ == 0 && !held_.held;
        const Rect changed = first ? Rect{0, 0, frame.width, frame.height} : onEvenPlace(canvas_.changedBy(frame));
        if (changed.empty())
            return true;   // the frame before stands longer
        if (held_.held && !writeHeldFrame(start))
            return false;
        canvas_.takeChanges(frame, changed, changes_);
        if (!compress(changes_, changed.width, changed.height, held_.data))
            return false;
        held_.held = true;
        held_.rect = changed;
        held_.blend = first ? doNotBlend : blend;
        held_.start = start;
        return true;
    }

    bool finish(Milliseconds end) override
    {
        return finishFile(*file_, held_.held, [&] { return writeHeldFrame(end); }, [&] {
            // The file's size in its header.
            std::array<std::uint8_t, 4> size;
            putLE<4>(size.data(), fileSize_ - 8);
            return file_->writeAt(4, size.data(), size.size());
        });
    }

private:
    bool beginImage(const backend::ScreenImage& frame)
    {
        if (frame.width <= 0 || frame.height <= 0)
            return fail("the screen is empty");
        if (frame.width > largestSide || frame.height > largestSide)
            return fail("the screen is too large for WebP");
        canvas_.reset(frame.width, frame.height);
        std::array<std::uint8_t, 12 + 18 + 14> header{};
        std::memcpy(&header[0], "RIFF", 4);   // its size filled in by finish()
        std::memcpy(&header[8], "WEBP", 4);
        std::memcpy(&header[12], "VP8X", 4);
        putLE<4>(&header[16], 10);
        header[20] = animationAndAlphaFlags;
        putLE<3>(&header[24], static_cast<std::uint64_t>(frame.width - 1));
        putLE<3>(&header[27], static_cast<std::uint64_t>(frame.height - 1));
        std::memcpy(&header[30], "ANIM", 4);
        putLE<4>(&header[34], 6);
        putLE<4>(&header[38], 0xFF000000u);   // the background: opaque black
        putLE<2>(&header[42], 0);   // plays again and again
        return write(header.data(), header.size());
    }

    // Frames sit on the canvas at even places: the rectangle grows left and
    // up by a pixel where it begins at an odd one.
    static Rect onEvenPlace(Rect rect)
    {
        if (rect.empty())
            return rect;
        rect.width += rect.x & 1;
        rect.height += rect.y & 1;
        rect.x &= ~1;
        rect.y &= ~1;
        return rect;
    }

    // The pixels as a still lossless WebP image.
    bool compress(std::vector<std::uint32_t>& pixels, int width, int height, std::vector<std::uint8_t>& image)
    {
        image.clear();
        WebPPicture picture;
        if (!WebPPictureInit(&picture))
            return fail("the WebP encoder cannot start");
        picture.use_argb = 1;
        picture.width = width;
        picture.height = height;
        picture.argb = pixels.data();
        picture.argb_stride = width;
        picture.writer = appendTo;
        picture.custom_ptr = &image;
        const bool encoded = WebPEncode(&config_, &picture);
        const WebPEncodingError error = picture.error_code;
        WebPPictureFree(&picture);
        if (!encoded)
            return fail("the WebP encoder failed (error " + std::to_string(static_cast<int>(error)) + ")");
        // One chunk of a lossless bitstream, padded to an even size.
        if (image.size() < stillHeader + 8 || std::memcmp(&image[stillHeader], "VP8L", 4) != 0)
            return fail("the WebP encoder wrote an image of another kind");
        if (image.size() % 2 != 0)
            image.push_back(0);
        return true;
    }

    // Writes the held frame, on screen until `until`. A duration longer than
    // a frame can say goes on in frames of one unchanged pixel.
    bool writeHeldFrame(Milliseconds until)
    {
        return held_.writeShowing(
            until, longestDuration,
            [this](Milliseconds duration) { return writeFrame(held_.rect, held_.blend, duration, held_.data); },
            [this](Milliseconds duration) {
                std::vector<std::uint32_t> nothing{clear};
                std::vector<std::uint8_t> unchanged;
                return compress(nothing, 1, 1, unchanged) &&
                       writeFrame(Rect{0, 0, 1, 1}, blend, duration, unchanged);
            });
    }

    bool writeFrame(const Rect& rect, std::uint8_t blending, Milliseconds duration, const std::vector<std::uint8_t>& image)
    {
        const std::size_t chunk = image.size() - stillHeader;
        std::array<std::uint8_t, 8 + 16> header{};
        std::memcpy(&header[0], "ANMF", 4);
        putLE<4>(&header[4], 16 + chunk);
        putLE<3>(&header[8], static_cast<std::uint64_t>(rect.x / 2));
        putLE<3>(&header[11], static_cast<std::uint64_t>(rect.y / 2));
        putLE<3>(&header[14], static_cast<std::uint64_t>(rect.width - 1));
        putLE<3>(&header[17], static_cast<std::uint64_t>(rect.height - 1));
        putLE<3>(&header[20], duration);
        header[23] = blending;   // and no disposal
        ++framesWritten_;
        return write(header.data(), header.size()) && write(&image[stillHeader], chunk);
    }

    bool write(const std::uint8_t* data, std::size_t size)
    {
        fileSize_ += size;
        if (fileSize_ > largestFile)
            return fail("the recording is too long for WebP");
        return file_->write(data, size) || fail(file_->failure());
    }

    std::unique_ptr<StagedFile> file_;
    const WebPConfig config_ = losslessConfig();
    FrameCanvas canvas_;
    std::vector<std::uint32_t> changes_;
    HeldFrame held_;   // its data a still image
    std::uint64_t framesWritten_ = 0;
    std::uint64_t fileSize_ = 0;
};

}

std::unique_ptr<AnimationEncoder> makeWebPEncoder(std::unique_ptr<StagedFile> file)
{
    return std::make_unique<WebPEncoder>(std::move(file));
}

}
