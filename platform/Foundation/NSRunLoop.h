#pragma once
// The main thread's run loop: fires due timers, runs the blocks other threads
// handed to it, runs its observers (the layout and display pass), then waits
// for input through the backend until the next timer is due.
//
// Awaited work, the rule that keeps a headless run the same on every run:
// awaited work holds the virtual clock. Awaited work is a result the screen
// waits on (a thumbnail being decoded, a photo being opened, the library being
// read), counted from beginAwaitedWork, on the main thread when the work is
// handed to a worker, to endAwaitedWork, when its result has come back to the
// main thread or the work was dropped. While any is outstanding on a virtual
// clock, what the screen shows at a given moment must not depend on how fast
// the workers were, and so, all of it enforced here:
// - the run loop does not wait on the host, whose waiting is what moves the
//   virtual clock: it waits for the handed-over blocks instead;
// - a run to a deadline ends only once the work due by then is in;
// - settleAwaitedWork lets it all in at once, for a capture or a recording
//   that composes the screen between passes (UIApplicationRun);
// - a headless backend asks its handler (EventHandler::awaitingWork) after
//   each input it plays, and holds back the rest of that moment until the
//   work is in.
// On a real clock the screen shows what has come in, and none of this holds.
// Elsewhere, "awaited" refers here.

#include "Foundation/NSObject.h"
#include "Foundation/NSTimer.h"
#include "backend/Clock.h"

#include <condition_variable>
#include <cstdint>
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

    // While nobody can see the application (its window minimised or hidden),
    // no timer fires, as a phone suspends an application that is not in
    // front; resumed, a timer that fell due fires once and goes on from there.
    void setTimersSuspended(bool suspended) { timersSuspended_ = suspended; }
    bool timersSuspended() const { return timersSuspended_; }

    // Called on every pass, after the timers and before waiting.
    void addObserver(std::function<void()> observer);
    // Ends every timer (each gives up its target) and the observers, and
    // drops the blocks waiting for a screen; the end of a run, so that
    // nothing fires into objects that are going.
    void invalidateAll();

    std::size_t timerCount() const;

    // Any thread: runs the block on the main thread, on the run loop's next
    // pass, after the blocks handed over before it.
    void performBlock(std::function<void()> block);
    // Any thread: runs the block on the main thread just after the next
    // screen is presented, so that long work (a photo put on a texture)
    // starts a frame instead of lengthening one half gone: the frame it holds
    // is then the work and a pass, not also the time since the last screen.
    // When no screen comes within a frame's time (nothing on it moves), on
    // the pass after that. On a virtual clock, as performBlock.
    void performBlockAfterPresent(std::function<void()> block);
    // Main thread, by the display pass: a screen was presented. The blocks
    // waiting for it run now, before anything else is told of the screen,
    // and so within the run loop's observers: they must not add observers
    // or end them (invalidateAll).
    void screenPresented();
    // Main thread: hands the input that has arrived to the application now,
    // without waiting for more (Backend::handArrivedInput): work that holds
    // the main thread a while (a picked photo put on a texture) calls this
    // first, so that what the user did before it (a Cancel) is not behind it.
    void handArrivedInput();
    // Main thread: one more, or one fewer, result outstanding that the screen
    // waits on ("Awaited work", above).
    void beginAwaitedWork() { ++awaitedWork_; }
    void endAwaitedWork();
    std::size_t awaitedWork() const { return awaitedWork_; }
    // Runs the blocks handed over so far; true when there were any.
    bool performHandedBlocks();
    // Any thread: blocks have been handed over that have not run yet.
    bool hasHandedBlocks();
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
    // Runs the blocks waiting for a screen, now that one was presented or
    // once they have waited a frame's time; true when any ran.
    bool performBlocksAfterPresent(bool presented);
    std::optional<backend::Nanoseconds> latestForBlocksAfterPresent();
    bool holdsClock() const;
    // Until a block is handed over, or the clock reaches `until`.
    void waitForHandedBlocks(std::optional<backend::Nanoseconds> until = std::nullopt);

    std::vector<Ref<NSTimer>> timers_;
    std::vector<Ref<NSTimer>> dueTimers_;   // reused from pass to pass
    std::vector<std::function<void()>> observers_;
    std::uint64_t timersAdded_ = 0;
    bool stopped_ = false;
    bool timersSuspended_ = false;

    std::mutex handedMutex_;
    std::condition_variable handedArrived_;
    std::vector<std::function<void()>> handed_;   // guarded by handedMutex_
    struct AfterPresent {
        std::function<void()> block;
        backend::Nanoseconds handedAt;
    };
    std::vector<AfterPresent> afterPresent_;      // guarded by handedMutex_
    bool ranAfterPresent_ = false;                // on this pass
    std::size_t awaitedWork_ = 0;
};
