#pragma once
// No window: a virtual clock that moves straight to the next thing due, the
// touch script's events at their times, and the screen kept for capture.

#include "backend/Backend.h"
#include "backend/headless/TouchScript.h"

#include <optional>

namespace backend {

class HeadlessBackend final : public Backend {
public:
    HeadlessBackend() = default;

    Clock& clock() override { return clock_; }
    VirtualClock& virtualClock() { return clock_; }
    void setEventHandler(EventHandler* handler) override { handler_ = handler; }
    void waitForEvents(std::optional<Nanoseconds> deadline) override;
    // Headless, only a capture looks at the screen, unless told otherwise
    // (to record every frame, or to measure the screen's cost).
    bool wantsEveryScreen() const override { return wantsEveryScreen_; }
    void setWantsEveryScreen(bool wanted) { wantsEveryScreen_ = wanted; }
    void present(const ScreenImage& screen) override;

    // Plays the script from now on: each event at its time, then the end of
    // the run once the last has been played.
    void play(TouchScript script);

    std::uint64_t framesPresented() const { return framesPresented_; }

private:
    void playEventsDueAt(Nanoseconds time);
    void deliver(const ScriptEvent& event);
    void requestQuit();

    VirtualClock clock_;
    EventHandler* handler_ = nullptr;
    std::uint64_t framesPresented_ = 0;
    bool wantsEveryScreen_ = false;
    std::optional<TouchScript> script_;
    std::size_t nextEvent_ = 0;
    Nanoseconds scriptStart_ = 0;
};

}
