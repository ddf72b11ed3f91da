#pragma once
// A recording of the screen into an animated image (.webp or .png): every
// screen presented between its begin and its finish, each frame starting at
// the run's clock rounded to the millisecond, so that the frame at second T
// of the recording is the one on screen at second T after the begin. A frame
// the same as the one before only lengthens it; one replaced within the same
// millisecond is never seen. Frames are encoded as they come, on a thread
// of the recording's own; the file appears, whole, when it finishes.

#include "backend/ScreenObserver.h"
#include "recording/AnimationEncoder.h"

#include <memory>
#include <string>

namespace recording {

class ScreenRecording final : public backend::ScreenObserver {
public:
    // Whether a recording can be written to `path`: its kind of file and its
    // folder. False with the reason in `failure`.
    static bool canRecordTo(const std::string& path, std::string& failure);
    // A recording into `path`, whose time begins at `start`, or none with the
    // reason in `failure`.
    static std::unique_ptr<ScreenRecording> open(const std::string& path, backend::Nanoseconds start, std::string& failure);

    const std::string& path() const { return path_; }

    // The screen already shown when the recording begins.
    void screenShown(const backend::ScreenImage& screen) { screenPresented(screen, start_); }
    void screenPresented(const backend::ScreenImage& screen, backend::Nanoseconds time) override;
    // The last frame stands until `end`; then the file is written whole.
    // False with the reason in `failure`.
    bool finish(backend::Nanoseconds end, std::string& failure);

private:
    ScreenRecording(std::string path, backend::Nanoseconds start, std::unique_ptr<AnimationEncoder> encoder);
    Milliseconds sinceStart(backend::Nanoseconds time) const;

    std::string path_;
    backend::Nanoseconds start_;
    std::unique_ptr<AnimationEncoder> encoder_;
    bool shown_ = false;   // a frame has been handed to the encoder
};

// The one line that says a recording cannot be written, and why.
void reportRecordingFailure(const std::string& path, const std::string& failure);

}
