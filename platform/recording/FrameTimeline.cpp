// Between a recording's times and an encoder: frames whose starts never go
// back in, frames whose starts strictly increase out. A frame with the start
// of the one before replaces it (that one was on screen for less than a
// millisecond). So the frame on screen is held until a later one comes; one
// that shows the same is the encoder's to merge.

#include "recording/AnimationEncoder.h"
#include "recording/FrameCopy.h"

#include <algorithm>
#include <utility>

namespace recording {

namespace {

class FrameTimeline final : public AnimationEncoder {
public:
    explicit FrameTimeline(std::unique_ptr<AnimationEncoder> encoder) : encoder_(std::move(encoder)) {}

    bool addFrame(const backend::ScreenImage& frame, Milliseconds start) override
    {
        if (!showFrom(start))
            return false;
        shownFrame_.copy(frame);
        return true;
    }

    // Swaps the pixels: the frame's copy gets those of the one handed on.
    bool takeFrame(FrameCopy& frame, Milliseconds start) override
    {
        if (!showFrom(start))
            return false;
        std::swap(shownFrame_, frame);
        return true;
    }

    bool finish(Milliseconds end) override
    {
        if (shown_ && !encoder_->addFrame(shownFrame_.image(), shownStart_))
            return fail(encoder_->failure());
        const Milliseconds last = shown_ ? std::max(end, shownStart_ + 1) : end;
        shown_ = false;
        return encoder_->finish(last) || fail(encoder_->failure());
    }

private:
    // Hands on the frame shown before a frame from `start`, unless that one
    // replaces it; the caller then puts the new frame's pixels in shownFrame_.
    bool showFrom(Milliseconds start)
    {
        if (shown_ && start != shownStart_ && !encoder_->addFrame(shownFrame_.image(), shownStart_))
            return fail(encoder_->failure());
        shownStart_ = start;
        shown_ = true;
        return true;
    }

    std::unique_ptr<AnimationEncoder> encoder_;
    FrameCopy shownFrame_;   // the frame on screen, not yet handed on
    Milliseconds shownStart_ = 0;
    bool shown_ = false;
};

}

std::unique_ptr<AnimationEncoder> keepFramesUntilTheyChange(std::unique_ptr<AnimationEncoder> encoder)
{
    return std::make_unique<FrameTimeline>(std::move(encoder));
}

}
