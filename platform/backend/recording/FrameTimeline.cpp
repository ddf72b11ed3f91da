// Between a recording's times and an encoder: frames whose starts never go
// back in, frames whose starts strictly increase out. A frame with the start
// of the one before replaces it (that one was on screen for less than a
// millisecond); a frame the same as the one before only lengthens it. So the
// frame on screen is held until the next one, different and later, comes.

#include "backend/recording/AnimationEncoder.h"
#include "backend/recording/FrameCopy.h"

#include <algorithm>

namespace backend {

namespace {

class FrameTimeline final : public AnimationEncoder {
public:
    explicit FrameTimeline(std::unique_ptr<AnimationEncoder> encoder) : encoder_(std::move(encoder)) {}

    bool addFrame(const ScreenImage& frame, Milliseconds start) override
    {
        if (shown_ && start != shownStart_) {
            if (shownFrame_.sameAs(frame))
                return true;
            if (!encoder_->addFrame(shownFrame_.image(), shownStart_))
                return fail(encoder_->failure());
        }
        shownFrame_.copy(frame);
        shownStart_ = start;
        shown_ = true;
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
