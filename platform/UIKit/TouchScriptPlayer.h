#pragma once
// Platform-only: what a touch script means above the host. Its touches and
// wheel turns go to the headless backend, which hands them over as input at
// their times; the rest of its lines become cues at their times, played here
// on the run: a capture, a recording started or stopped, a tap in the photo
// picker, the end of the run.

#include "UIKit/TouchScript.h"
#include "backend/TimedInput.h"

#include <memory>
#include <string>
#include <vector>

class UIApplicationRun;

namespace recording {
class ScreenRecording;
}

class TouchScriptPlayer {
public:
    TouchScriptPlayer(TouchScript script, UIApplicationRun& run);
    ~TouchScriptPlayer();
    TouchScriptPlayer(const TouchScriptPlayer&) = delete;
    TouchScriptPlayer& operator=(const TouchScriptPlayer&) = delete;

    // What the headless backend plays: the script up to its quit, if any. The
    // cues call this player, which outlives the play.
    std::vector<backend::TimedInput> timeline();

    // Ends the recording the script started, if it still runs, and writes its
    // file; false when it could not be written (said on its own line).
    bool finish();
    // A capture or a recording could not be written, or a tap could not be
    // made.
    bool failed() const { return failed_; }

private:
    backend::TimedInput::Cue cueFor(const ScriptEvent& event);
    void capture(const std::string& path);
    void startRecording(const std::string& path);
    void stopRecording();
    // Taps the photo (opening its album first), or, for no photo, Cancel, in
    // the picker on screen; a tap it cannot make ends the run as a failure.
    void tapInPicker(const std::string& photo, const std::string& where);
    void endRunWithFailure(const std::string& reason);

    TouchScript script_;
    UIApplicationRun& run_;
    std::unique_ptr<recording::ScreenRecording> recording_;
    bool failed_ = false;
    bool tapFailed_ = false;
};
