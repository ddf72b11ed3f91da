#include "UIKit/TouchScriptPlayer.h"

#include "Foundation/NSRunLoop.h"
#include "Foundation/Report.h"
#include "UIKit/UIApplication.h"
#include "UIKit/UIApplicationRun.h"
#include "UIKit/UIImagePickerController.h"
#include "UIKit/UIWindow.h"
#include "recording/ScreenRecording.h"

#include <cstdint>

TouchScriptPlayer::TouchScriptPlayer(TouchScript script, UIApplicationRun& run)
    : script_(std::move(script)), run_(run)
{
}

TouchScriptPlayer::~TouchScriptPlayer() = default;

std::vector<backend::TimedInput> TouchScriptPlayer::timeline()
{
    std::vector<backend::TimedInput> timeline;
    for (const ScriptEvent& event : script_.events) {
        backend::TimedInput& entry = timeline.emplace_back();
        entry.time = event.time;
        if (event.kind == ScriptEvent::Kind::touch)
            entry.input = event.touches;
        else if (event.kind == ScriptEvent::Kind::wheel)
            entry.input = event.wheel;
        else
            entry.input = cueFor(event);
        // The play ends at a quit, and with it the run; what follows is never
        // played.
        if (event.kind == ScriptEvent::Kind::quit)
            break;
    }
    return timeline;
}

backend::TimedInput::Cue TouchScriptPlayer::cueFor(const ScriptEvent& event)
{
    switch (event.kind) {
    case ScriptEvent::Kind::capture:
        return [this, path = event.path] { capture(path); };
    case ScriptEvent::Kind::recordStart:
        return [this, path = event.path] { startRecording(path); };
    case ScriptEvent::Kind::recordStop:
        return [this] { stopRecording(); };
    case ScriptEvent::Kind::pick:
        return [this, photo = event.path, where = script_.where(event)] { tapInPicker(photo, where); };
    case ScriptEvent::Kind::cancel:
        return [this, where = script_.where(event)] { tapInPicker({}, where); };
    default:
        return [] {};   // quit: nothing but the end of the play
    }
}

void TouchScriptPlayer::capture(const std::string& path)
{
    std::string failure;
    if (!run_.capture(path, failure)) {
        foundation::reportWriteFailure(path, failure);
        failed_ = true;
    }
}

void TouchScriptPlayer::startRecording(const std::string& path)
{
    failed_ |= !finish();
    run_.displayForLooking();
    std::string failure;
    recording_ = run_.beginRecording(path, failure);
    if (!recording_) {
        recording::reportRecordingFailure(path, failure);
        failed_ = true;
    }
}

void TouchScriptPlayer::stopRecording()
{
    failed_ |= !finish();
}

bool TouchScriptPlayer::finish()
{
    return run_.finishRecording(std::move(recording_));
}

namespace {

// The photo picker that shows in the window and is not leaving it.
UIImagePickerController* pickerOnScreen(UIWindow* window)
{
    if (!window)
        return nullptr;
    const auto& views = window->subviews();
    for (auto view = views.rbegin(); view != views.rend(); ++view) {
        auto* picker = dynamic_cast<UIImagePickerController*>((*view)->viewController());
        if (picker && picker->parentViewController())
            return picker;
    }
    return nullptr;
}

}

void TouchScriptPlayer::tapInPicker(const std::string& photo, const std::string& where)
{
    UIImagePickerController* picker = pickerOnScreen(run_.application()->keyWindow());
    if (!picker) {
        endRunWithFailure(where + ": no photo picker is on screen");
        return;
    }
    // A picker still sliding in takes the tap where it comes to rest.
    picker->finishSliding();
    std::string failure;
    // A photo that turns out broken when the tap opens it ends the run too.
    const std::optional<CGPoint> point =
        photo.empty() ? picker->pointToCancel(failure)
                      : picker->pointToPick(photo, failure, [this, where](const std::string& why) {
                            endRunWithFailure(where + ": " + why);
                        });
    if (!point) {
        endRunWithFailure(where + ": " + failure);
        return;
    }
    // A finger of the platform's own, well below the host's ids.
    constexpr std::int64_t scriptedFinger = -1000;
    const backend::TouchPoint finger{scriptedFinger, point->x, point->y};
    run_.touchInput({backend::TouchPhase::began, {finger}});
    run_.touchInput({backend::TouchPhase::ended, {finger}});
}

// Only the first failure is told: the run is ending.
void TouchScriptPlayer::endRunWithFailure(const std::string& reason)
{
    if (!tapFailed_)
        foundation::reportError(reason);
    tapFailed_ = true;
    failed_ = true;
    NSRunLoop::mainRunLoop()->stop();
}
