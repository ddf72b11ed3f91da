#pragma once
// The main thread's run loop: fires due timers, runs the blocks other threads
// handed to it, runs its observers (the layout and display pass), then waits
// for input through the backend until the next timer is due.
//
// Awaited work: results the screen waits on (a thumbnail being decoded, a
// photo being opened). While any is outstanding, a run on a virtual clock
// waits for the results before the clock moves on, so that what the screen
// shows at a given moment does not depend on how fast the workers were.

#include "Foundation/NSObject.h"
#include "Foundation/NSTimer.h"
#include "backend/Clock.h"

#include <condition_variable>
#include <functional>
#include <mutex>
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

    // Any thread: runs the block on the main thread, on the run loop's next
    // pass, after the blocks handed over before it.
    void performBlock(std::function<void()> block);
    // Main thread: one more, or one fewer, result outstanding that the screen
    // waits on.
    void beginAwaitedWork() { ++awaitedWork_; }
    void endAwaitedWork();
    std::size_t awaitedWork() const { return awaitedWork_; }
    // Runs the blocks handed over so far; true when there were any.
    bool performHandedBlocks();
    // On a virtual clock: waits for and runs the handed-over blocks until no
    // awaited work is outstanding; true when any ran. On a real clock the
    // screen shows what has come in, and this does nothing.
    bool settleAwaitedWork();

protected:
    ~NSRunLoop() override = default;

private:
    void runLoop(std::optional<backend::Nanoseconds> deadline);
    void fireDueTimers(backend::Nanoseconds now);
    std::optional<backend::Nanoseconds> nextFireTime() const;
    void removeInvalidTimers();
    void wait(std::optional<backend::Nanoseconds> until);
    bool hasHandedBlocks();
    bool holdsClock() const;
    // Until a block is handed over, or the clock reaches `until`.
    void waitForHandedBlocks(std::optional<backend::Nanoseconds> until = std::nullopt);

    std::vector<Ref<NSTimer>> timers_;
    std::vector<Ref<NSTimer>> dueTimers_;   // reused from pass to pass
    std::vector<std::function<void()>> observers_;
    std::uint64_t timersAdded_ = 0;
    bool stopped_ = false;

    std::mutex handedMutex_;
    std::condition_variable handedArrived_;
    std::vector<std::function<void()>> handed_;   // guarded by handedMutex_
    std::size_t awaitedWork_ = 0;
};
