#pragma once
// Frames in, one animated image out: each frame with the time it comes on
// screen, in milliseconds since the recording began, and the time the last
// goes off. The encoders write into a staged file and put it in place only
// when the whole image is written.

#include "backend/Backend.h"
#include "recording/FrameCopy.h"
#include "Foundation/StagedFile.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace recording {

using Milliseconds = std::uint64_t;

class AnimationEncoder {
public:
    virtual ~AnimationEncoder() = default;
    // The frame on screen from `start` on. Starts never go back; the format
    // encoders take them strictly increasing (keepFramesUntilTheyChange below
    // makes them so). A frame that shows the same as the one before it
    // lengthens that one. All frames have the size of the first. False once
    // anything has failed.
    virtual bool addFrame(const backend::ScreenImage& frame, Milliseconds start) = 0;
    // The same, for a frame in a copy that the encoder may keep in place of
    // copying it, leaving other pixels there.
    virtual bool takeFrame(FrameCopy& frame, Milliseconds start) { return addFrame(frame.image(), start); }
    // The last frame goes off at `end`: the image is written and put in place.
    virtual bool finish(Milliseconds end) = 0;
    // Why the last call returned false.
    const std::string& failure() const { return failure_; }

protected:
    // Keeps the first reason; returns false, for the caller to return.
    bool fail(const std::string& why)
    {
        if (failure_.empty())
            failure_ = why;
        return false;
    }

    // A format encoder's finish: unless something failed before or nothing
    // was shown, writes the last frame's showing, then the ending that only
    // the whole image gives (counts, sizes), then puts the file in place.
    bool finishFile(StagedFile& file, bool shown, const std::function<bool()>& writeLastFrame,
                    const std::function<bool()>& writeEnding);

private:
    std::string failure_;
};

enum class AnimationFormat { webp, apng };

// The format that a file's name asks for: ".webp" or ".png", in any case.
std::optional<AnimationFormat> animationFormatFor(const std::string& path);

std::unique_ptr<AnimationEncoder> makeWebPEncoder(std::unique_ptr<StagedFile> file);
std::unique_ptr<AnimationEncoder> makeAPNGEncoder(std::unique_ptr<StagedFile> file);
// An encoder that also takes a frame at the start of the one before, which
// then replaces it.
std::unique_ptr<AnimationEncoder> keepFramesUntilTheyChange(std::unique_ptr<AnimationEncoder> encoder);
// The encoder, run on a thread of its own; each frame is copied as it comes.
std::unique_ptr<AnimationEncoder> encodeInBackground(std::unique_ptr<AnimationEncoder> encoder);

}
