#pragma once
// The main thread's run loop: fires due timers, runs its observers (the layout
// and display pass), then waits for input through the backend until the next
// timer is due.

#include "Foundation/NSObject.h"
#include "Foundation/NSTimer.h"
#include "backend/Clock.h"

#include <functional>
#include <optional>
#include <vector>

class NSRunLoop : public NSObject {
public:
    static NSRunLoop* mainRunLoop();

    void addTimer(Ref<NSTimer> timer);
    // Runs until stop().
    void run();
    // Runs until stop() or until everything due at or before the deadline has run.
    void runUntil(backend::Nanoseconds deadline);
    void runFor(double seconds);
    void stop() { stopped_ = true; }

    // Called on every pass, after the timers and before waiting.
    void addObserver(std::function<void()> observer);
    // Ends every timer (each gives up its target) and the observers; the end
    // of a run, so that nothing fires into objects that are going.
    void invalidateAll();

    std::size_t timerCount() const;

protected:
    ~NSRunLoop() override = default;

private:
    void runLoop(std::optional<backend::Nanoseconds> deadline);
    void fireDueTimers(backend::Nanoseconds now);
    std::optional<backend::Nanoseconds> nextFireTime() const;
    void removeInvalidTimers();
    void wait(std::optional<backend::Nanoseconds> until);

    std::vector<Ref<NSTimer>> timers_;
    std::vector<Ref<NSTimer>> dueTimers_;   // reused from pass to pass
    std::vector<std::function<void()>> observers_;
    std::uint64_t timersAdded_ = 0;
    bool stopped_ = false;
};
