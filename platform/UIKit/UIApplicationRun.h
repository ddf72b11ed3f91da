#pragma once
// Platform-only: one run of the application on a backend: the display pass on
// every turn of the run loop, and what the backend delivers.

#include "QuartzCore/CARenderer.h"
#include "UIKit/UIApplication.h"
#include "UIKit/UITouchTracker.h"
#include "UIKit/UIWheelPinch.h"
#include "backend/Backend.h"
#include "backend/ScreenObserver.h"
#include "backend/recording/ScreenRecording.h"

#include <memory>
#include <string>
#include <vector>

class UIApplicationRun final : public backend::EventHandler {
public:
    UIApplicationRun(UIApplication* application, backend::Backend& host);
    ~UIApplicationRun() override;

    // Lays out what needs it; for a host that looks at every screen, or
    // while a screen observer is there, also draws what needs it, then
    // composes and shows the screen when anything on it changed, and tells
    // the screen's observers.
    void displayPass();
    bool capture(const std::string& path, std::string& failure);
    // A capture or a recording could not be written, or the host failed.
    bool failed() const { return captureFailed_ || recordingFailed_ || hostFailed_; }

    // Each is told of every screen shown until it is removed.
    void addScreenObserver(backend::ScreenObserver* observer);
    void removeScreenObserver(backend::ScreenObserver* observer);

    // Records the screen into `path` from now until the end of the run;
    // false with the reason in `failure`.
    bool startRecording(const std::string& path, std::string& failure);
    // Ends every recording at the run's time now and writes each file;
    // false when one could not be written (each reported on its own line).
    bool finishRecordings();

    void touchInput(const backend::TouchInput& input) override;
    // The view under the pointer scrolls if it can; otherwise the turn pinches.
    void wheelInput(const backend::WheelInput& input) override;
    // A key goes to the first responder, if there is one.
    void keyInput(const backend::KeyInput& input) override;
    // Lets go of the touches still in contact, so that the views they hold
    // go with the rest of the interface.
    void forgetTouches();
    void quitRequested() override;
    void hostFailed(const std::string& reason) override;
    void captureRequested(const std::string& path) override;
    void recordingStartRequested(const std::string& path) override;
    void recordingStopRequested() override;
    // Taps the photo (opening its album first) or Cancel in the photo picker
    // on screen; a tap it cannot make ends the run as a failure.
    void pickerTapRequested(const std::string& photo, const std::string& where) override;
    bool awaitingWork() const override;
    // Dropped photos join the photo library for the rest of the run.
    void filesDropped(const std::vector<std::string>& paths) override;

private:
    // Lays out, and draws, composes and presents if asked to.
    void display(bool drawing);
    // Draws, lets in the work that drawing asked for, and composes.
    void displayForLooking();
    std::unique_ptr<backend::ScreenRecording> begin(const std::string& path, std::string& failure);
    bool finish(std::unique_ptr<backend::ScreenRecording> recording);

    UIApplication* application_;
    backend::Backend& host_;
    CARenderer renderer_;
    UITouchTracker touchTracker_;
    UIWheelPinch wheelPinch_{touchTracker_};
    std::uint64_t composedGeneration_ = 0;
    bool captureFailed_ = false;
    bool recordingFailed_ = false;
    bool hostFailed_ = false;
    std::vector<backend::ScreenObserver*> screenObservers_;
    std::unique_ptr<backend::ScreenRecording> runRecording_;      // for the whole run
    std::unique_ptr<backend::ScreenRecording> scriptRecording_;   // between a script's start and stop
};
