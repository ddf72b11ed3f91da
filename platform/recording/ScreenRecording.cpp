/*
 * Joins the screen's presented frames to a chain of encoders and turns clock times into
 * milliseconds since the start. Opening picks the format, stages the file and builds the chain;
 * each presented screen then goes into it, and finish closes it and passes on any failure.
 */
#include "recording/ScreenRecording.h"

#include "Foundation/Report.h"

namespace recording {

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

}

// Stages a file just as open does, then lets go of it without a commit.
bool ScreenRecording::canRecordTo(const std::string& path, std::string& failure)
{
    std::optional<AnimationFormat> format;
    return stageFor(path, format, failure) != nullptr;
}

std::unique_ptr<ScreenRecording> ScreenRecording::open(const std::string& path, backend::Nanoseconds start,
                                                       std::string& failure)
{
    std::optional<AnimationFormat> format;
    std::unique_ptr<StagedFile> file = stageFor(path, format, failure);
    if (!file)
        return nullptr;
    // The background encoder is outermost, so holding frames back and compressing them both happen
    // on its thread, and the caller only copies pixels.
    std::unique_ptr<AnimationEncoder> encoder = encodeInBackground(keepFramesUntilTheyChange(
        *format == AnimationFormat::webp ? makeWebPEncoder(std::move(file)) : makeAPNGEncoder(std::move(file))));
    // The constructor is private, out of reach of std::make_unique.
    return std::unique_ptr<ScreenRecording>(new ScreenRecording(path, start, std::move(encoder)));
}

ScreenRecording::ScreenRecording(std::string path, backend::Nanoseconds start, std::unique_ptr<AnimationEncoder> encoder)
    : path_(std::move(path)), start_(start), encoder_(std::move(encoder))
{
}

Milliseconds ScreenRecording::sinceStart(backend::Nanoseconds time) const
{
    // Half a millisecond is added so that the division rounds to nearest: 1,499,999 ns gives 1 and
    // 1,500,000 gives 2. Times before the start count as 0.
    return time <= start_ ? 0 : (time - start_ + 500'000) / 1'000'000;
}

void ScreenRecording::screenPresented(const backend::ScreenImage& screen, backend::Nanoseconds time)
{
    if (!screen.pixels || screen.width <= 0 || screen.height <= 0)
        return;
    // The result is not looked at here: the encoder remembers a failure, and finish reports it.
    encoder_->addFrame(screen, shown_ ? sinceStart(time) : 0);   // the first frame stands from the begin
    shown_ = true;
}

bool ScreenRecording::finish(backend::Nanoseconds end, std::string& failure)
{
    if (!encoder_->finish(sinceStart(end))) {
        failure = encoder_->failure();
        return false;
    }
    return true;
}

void reportRecordingFailure(const std::string& path, const std::string& failure)
{
    foundation::reportError("cannot record to " + path + ": " + failure);
}

}
