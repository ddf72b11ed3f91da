#pragma once
// Platform-only: one run of the application on a backend: the display pass on
// every turn of the run loop, and what the backend delivers.

#include "QuartzCore/CARenderer.h"
#include "UIKit/UIApplication.h"
#include "UIKit/UITouchTracker.h"
#include "UIKit/UIWheelPinch.h"
#include "UIKit/WriteFailureAlerts.h"
#include "backend/Backend.h"
#include "backend/ScreenObserver.h"
#include "recording/ScreenRecording.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class UIApplicationRun final : public backend::EventHandler {
public:
    UIApplicationRun(UIApplication* application, backend::Backend& host);
    ~UIApplicationRun() override;

    UIApplication* application() const { return application_; }

    // Shows the alert of a failed write, if one waits and the window is
    // still; lays out what needs it; for a host that looks at every screen (and is
    // not hidden), or while a screen observer is there, also draws what needs it, then
    // composes and shows the screen when anything on it changed, and tells
    // the screen's observers.
    void displayPass();
    // Composes the screen for looking at now, whatever the host looks at:
    // draws, and lets in the work that drawing asked for first.
    void displayForLooking();
    // Writes the screen as PNG: 320 x 480 points, one pixel a point, or at
    // the window's own pixels when captures are to keep them.
    bool capture(const std::string& path, std::string& failure);
    void setCapturesWindowPixels(bool keep) { capturesWindowPixels_ = keep; }
    // The host failed.
    bool failed() const { return hostFailed_; }
    // The alert that says a write failed, while one shows.
    UIAlertView* writeFailureAlert() const { return writeFailureAlerts_.shown(); }

    // Each is told of every screen shown until it is removed.
    void addScreenObserver(backend::ScreenObserver* observer);
    void removeScreenObserver(backend::ScreenObserver* observer);

    // A recording of the screen into `path` from the screen shown now on;
    // none with the reason in `failure`.
    std::unique_ptr<recording::ScreenRecording> beginRecording(const std::string& path, std::string& failure);
    // Ends the recording, if any, at the run's time now and writes its file;
    // false when it could not be written (said on its own line).
    bool finishRecording(std::unique_ptr<recording::ScreenRecording> recording);
    // Records the screen into `path` from now until the end of the run;
    // false with the reason in `failure`.
    bool startRecording(const std::string& path, std::string& failure);
    // Ends the run's recording and writes its file, as finishRecording does.
    bool finishRunRecording();

    void touchInput(const backend::TouchInput& input) override;
    // The view under the pointer scrolls if it can; otherwise the turn pinches.
    void wheelInput(const backend::WheelInput& input) override;
    // Hidden, the application is suspended: no timer fires and nothing is
    // drawn until it shows again.
    void screenVisibilityChanged(bool visible) override;
    // A key goes to the first responder, if there is one.
    void keyInput(const backend::KeyInput& input) override;
    // Lets go of the touches still in contact, so that the views they hold
    // go with the rest of the interface.
    void forgetTouches();
    void quitRequested() override;
    void hostFailed(const std::string& reason) override;
    bool awaitingWork() const override;
    // Dropped photos join the photo library for the rest of the run.
    void filesDropped(const std::vector<std::string>& paths) override;

private:
    // Lays out, and draws, composes and presents if asked to.
    void display(bool drawing);
    void followScreenScale(UIWindow* window);

    UIApplication* application_;
    backend::Backend& host_;
    CARenderer renderer_;
    UITouchTracker touchTracker_;
    UIWheelPinch wheelPinch_{touchTracker_};
    WriteFailureAlerts writeFailureAlerts_;
    std::uint64_t composedGeneration_ = 0;
    bool hostFailed_ = false;
    bool hidden_ = false;
    bool capturesWindowPixels_ = false;
    std::vector<backend::ScreenObserver*> screenObservers_;
    std::unique_ptr<recording::ScreenRecording> runRecording_;   // for the whole run
};
