#pragma once
// Platform-only: one run of the application on a backend: the display pass on
// every turn of the run loop, and what the backend delivers.

#include "QuartzCore/CARenderer.h"
#include "UIKit/UIApplication.h"
#include "UIKit/UITouchTracker.h"
#include "UIKit/UIWheelPinch.h"
#include "backend/Backend.h"

#include <string>

class UIApplicationRun final : public backend::EventHandler {
public:
    UIApplicationRun(UIApplication* application, backend::Backend& host);
    ~UIApplicationRun() override;

    // Lays out and draws what needs it, then composes and shows the screen
    // when anything on it changed.
    void displayPass();
    bool capture(const std::string& path, std::string& failure);
    // A capture could not be written, or the host failed.
    bool failed() const { return captureFailed_ || hostFailed_; }

    void touchInput(const backend::TouchInput& input) override;
    // The view under the pointer scrolls if it can; otherwise the turn pinches.
    void wheelInput(const backend::WheelInput& input) override;
    // Lets go of the touches still in contact, so that the views they hold
    // go with the rest of the interface.
    void forgetTouches();
    void quitRequested() override;
    void hostFailed(const std::string& reason) override;
    void captureRequested(const std::string& path) override;
    // Taps the photo (opening its album first) or Cancel in the photo picker
    // on screen; a tap it cannot make ends the run as a failure.
    void pickerTapRequested(const std::string& photo, const std::string& where) override;
    bool awaitingWork() const override;
    // Dropped photos join the photo library for the rest of the run.
    void filesDropped(const std::vector<std::string>& paths) override;

private:
    UIApplication* application_;
    backend::Backend& host_;
    CARenderer renderer_;
    UITouchTracker touchTracker_;
    UIWheelPinch wheelPinch_{touchTracker_};
    std::uint64_t composedGeneration_ = 0;
    bool captureFailed_ = false;
    bool hostFailed_ = false;
};
