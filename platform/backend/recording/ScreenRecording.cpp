/*
 * Turns the screens a run shows into timed frames for an animation encoder writing to a staged
 * file. One screen is held back as pending, since it goes to the encoder only when a different one
 * follows in a later millisecond, or at finish(). Starts are whole milliseconds from the
 * recording's start.
 */
#include "backend/recording/ScreenRecording.h"

#include "backend/Report.h"

#include <algorithm>
#include <cstring>

namespace backend {

namespace {

std::unique_ptr<StagedFile> stageFor(const std::string& path, std::optional<AnimationFormat>& format,
                                     std::string& failure)
{
    format = animationFormatFor(path);
    if (!format) {
        failure = "a recording is an animated .webp or .png file";
        return nullptr;
    }
    return StagedFile::create(path, failure);
}

// The stride counts bytes, so the step to row y is made on a byte pointer; rows may be padded
// beyond width * 4.
const std::uint32_t* rowOf(const ScreenImage& image, int y)
{
    return reinterpret_cast<const std::uint32_t*>(reinterpret_cast<const std::uint8_t*>(image.pixels) +
                                                  static_cast<std::size_t>(y) * static_cast<std::size_t>(image.stride));
}

}

bool ScreenRecording::canRecordTo(const std::string& path, std::string& failure)
{
    std::optional<AnimationFormat> format;
    // The staged file is dropped at once, uncommitted, so the check leaves nothing under the
    // target's name.
    return stageFor(path, format, failure) != nullptr;
}

std::unique_ptr<ScreenRecording> ScreenRecording::open(const std::string& path, Nanoseconds start,
                                                       std::string& failure)
{
    std::optional<AnimationFormat> format;
    std::unique_ptr<StagedFile> file = stageFor(path, format, failure);
    if (!file)
        return nullptr;
    std::unique_ptr<AnimationEncoder> encoder = encodeInBackground(
        *format == AnimationFormat::webp ? makeWebPEncoder(std::move(file)) : makeAPNGEncoder(std::move(file)));
    return std::unique_ptr<ScreenRecording>(new ScreenRecording(path, start, std::move(encoder)));
}

ScreenRecording::ScreenRecording(std::string path, Nanoseconds start, std::unique_ptr<AnimationEncoder> encoder)
    : path_(std::move(path)), start_(start), encoder_(std::move(encoder))
{
}

Milliseconds ScreenRecording::sinceStart(Nanoseconds time) const
{
    // Rounds to the nearest millisecond: 1,499,999 ns after the start gives 1, 1,500,000 gives 2.
    // Times at or before the start give 0 and never reach the subtraction.
    return time <= start_ ? 0 : (time - start_ + 500'000) / 1'000'000;
}

void ScreenRecording::screenPresented(const ScreenImage& screen, Nanoseconds time)
{
    if (!screen.pixels || screen.width <= 0 || screen.height <= 0)
        return;
    const Milliseconds start = hasPending_ ? sinceStart(time) : 0;   // the first frame stands from the begin
    // A screen in the pending one's millisecond replaces it unencoded: at 10.2 and 10.4 ms both
    // starts are 10, and the second is kept.
    if (hasPending_ && start != pendingStart_) {
        // Returning with pendingStart_ untouched lets the pending frame last on through the
        // repeat.
        if (sameAsPending(screen))
            return;
        encoder_->addFrame(pendingImage(), pendingStart_);
    }
    keepPending(screen, start);
}

bool ScreenRecording::finish(Nanoseconds end, std::string& failure)
{
    if (hasPending_)
        encoder_->addFrame(pendingImage(), pendingStart_);
    hasPending_ = false;
    // The end lies at least 1 ms after the last frame's start, so that frame has a duration: start
    // 40 and end 40 finish at 41. pendingStart_ is still needed here, so only the flag is cleared
    // above.
    if (!encoder_->finish(std::max(sinceStart(end), pendingStart_ + 1))) {
        failure = encoder_->failure();
        return false;
    }
    return true;
}

bool ScreenRecording::sameAsPending(const ScreenImage& screen) const
{
    // The sizes must match before any row is compared, or the loop could read past pending_.
    if (screen.width != pendingWidth_ || screen.height != pendingHeight_)
        return false;
    const std::size_t rowBytes = static_cast<std::size_t>(screen.width) * 4;
    for (int y = 0; y < screen.height; ++y)
        if (std::memcmp(rowOf(screen, y), &pending_[static_cast<std::size_t>(y) * pendingWidth_], rowBytes) != 0)
            return false;
    return true;
}

// Copies the pixels, which the caller keeps valid only during its call, into rows packed without
// padding.
void ScreenRecording::keepPending(const ScreenImage& screen, Milliseconds start)
{
    pendingWidth_ = screen.width;
    pendingHeight_ = screen.height;
    pending_.resize(static_cast<std::size_t>(screen.width) * static_cast<std::size_t>(screen.height));
    for (int y = 0; y < screen.height; ++y)
        std::memcpy(&pending_[static_cast<std::size_t>(y) * pendingWidth_], rowOf(screen, y),
                    static_cast<std::size_t>(screen.width) * 4);
    pendingStart_ = start;
    hasPending_ = true;
}

ScreenImage ScreenRecording::pendingImage() const
{
    // Only points into pending_, so the next keepPending() overwrites what it shows; the stride is
    // the packed row in bytes.
    return ScreenImage{pending_.data(), pendingWidth_, pendingHeight_, pendingWidth_ * 4};
}

void reportRecordingFailure(const std::string& path, const std::string& failure)
{
    reportError("cannot record to " + path + ": " + failure);
}

}
