#pragma once
// No window: a virtual clock that moves straight to the next thing due, and
// the screen kept for capture.

#include "backend/Backend.h"

namespace backend {

class HeadlessBackend final : public Backend {
public:
    HeadlessBackend() = default;

    Clock& clock() override { return clock_; }
    VirtualClock& virtualClock() { return clock_; }
    void setEventHandler(EventHandler* handler) override { handler_ = handler; }
    void waitForEvents(std::optional<Nanoseconds> deadline) override;
    void present(const ScreenImage& screen) override;

    std::uint64_t framesPresented() const { return framesPresented_; }

private:
    VirtualClock clock_;
    EventHandler* handler_ = nullptr;
    std::uint64_t framesPresented_ = 0;
};

}
