#pragma once
// No window: a virtual clock that moves straight to the next thing due, input
// played at its times, and the screen kept for capture.

#include "backend/Backend.h"
#include "backend/TimedInput.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace backend {

class HeadlessBackend final : public Backend {
public:
    HeadlessBackend() = default;

    Clock& clock() override { return clock_; }
    VirtualClock& virtualClock() { return clock_; }
    void setEventHandler(EventHandler* handler) override { handler_ = handler; }
    void waitForEvents(std::optional<Nanoseconds> deadline) override;
    // The touches and wheel turns of the moment not played yet (held back
    // while work was awaited), up to the first cue, which waits for the
    // run loop's next wait.
    void handArrivedInput() override;
    // Headless, only a capture looks at the screen, unless told otherwise
    // (to record every frame, or to measure the screen's cost).
    bool wantsEveryScreen() const override { return wantsEveryScreen_; }
    void setWantsEveryScreen(bool wanted) { wantsEveryScreen_ = wanted; }
    void present(const ScreenImage& screen) override;

    // Plays the timeline from now on, each entry at its time, then asks the
    // run to end once the last has been played.
    void play(std::vector<TimedInput> timeline);

    std::uint64_t framesPresented() const { return framesPresented_; }

private:
    void playEntriesDueAt(Nanoseconds time);
    void deliver(TimedInput& entry);
    void requestQuit();

    VirtualClock clock_;
    EventHandler* handler_ = nullptr;
    std::uint64_t framesPresented_ = 0;
    bool wantsEveryScreen_ = false;
    std::optional<std::vector<TimedInput>> timeline_;
    std::size_t next_ = 0;
    Nanoseconds playStart_ = 0;
};

}
