#include "Foundation/NSRunLoop.h"

#include "backend/Backend.h"

#include <algorithm>
#include <chrono>
#include <utility>

NSRunLoop* NSRunLoop::mainRunLoop()
{
    static Ref<NSRunLoop> main = alloc<NSRunLoop>();
    return main;
}

void NSRunLoop::addTimer(Ref<NSTimer> timer)
{
    timer->order_ = timersAdded_++;
    timers_.push_back(std::move(timer));
}

void NSRunLoop::addObserver(std::function<void()> observer)
{
    observers_.push_back(std::move(observer));
}

void NSRunLoop::run()
{
    runLoop(std::nullopt);
}

void NSRunLoop::runUntil(backend::Nanoseconds deadline)
{
    runLoop(deadline);
}

void NSRunLoop::runFor(double seconds)
{
    runLoop(backend::clock().now() + backend::toNanoseconds(seconds));
}

void NSRunLoop::runLoop(std::optional<backend::Nanoseconds> deadline)
{
    stopped_ = false;
    while (!stopped_) {
        const backend::Nanoseconds now = backend::clock().now();
        ranAfterPresent_ = false;
        if (!timersSuspended_)
            fireDueTimers(deadline ? std::min(now, *deadline) : now);
        performHandedBlocks();
        for (const auto& observer : observers_)
            observer();
        ranAfterPresent_ |= performBlocksAfterPresent(false);
        // What the blocks run after a screen changed is shown at once, before
        // any timer adds its own work to the frame; so is what blocks run
        // after that screen changed.
        while (std::exchange(ranAfterPresent_, false))
            for (const auto& observer : observers_)
                observer();
        if (stopped_)
            break;
        if (deadline && now >= *deadline) {
            // The moment ends only once the awaited work is in.
            if (!holdsClock())
                break;
            waitForHandedBlocks();
            continue;
        }
        std::optional<backend::Nanoseconds> wake =
            timersSuspended_ ? std::nullopt : nextFireTime();
        if (deadline && (!wake || *deadline < *wake))
            wake = deadline;
        if (const auto latest = latestForBlocksAfterPresent(); latest && (!wake || *latest < *wake))
            wake = latest;
        if (!wake && !backend::current() && awaitedWork_ == 0 && !hasHandedBlocks())
            break;   // nothing will ever happen
        wait(wake);
    }
}

void NSRunLoop::fireDueTimers(backend::Nanoseconds now)
{
    dueTimers_.clear();
    for (const Ref<NSTimer>& timer : timers_)
        if (timer->valid_ && timer->fireTime_ <= now)
            dueTimers_.push_back(timer);
    std::sort(dueTimers_.begin(), dueTimers_.end(), [](const Ref<NSTimer>& a, const Ref<NSTimer>& b) {
        return a->fireTime_ != b->fireTime_ ? a->fireTime_ < b->fireTime_ : a->order_ < b->order_;
    });
    for (const Ref<NSTimer>& timer : dueTimers_) {
        timer->fire();
        if (timer->valid_)
            timer->advanceSchedule(backend::clock().now());
    }
    dueTimers_.clear();
    removeInvalidTimers();
}

std::optional<backend::Nanoseconds> NSRunLoop::nextFireTime() const
{
    std::optional<backend::Nanoseconds> next;
    for (const Ref<NSTimer>& timer : timers_)
        if (timer->valid_ && (!next || timer->fireTime_ < *next))
            next = timer->fireTime_;
    return next;
}

void NSRunLoop::removeInvalidTimers()
{
    // Erasing only moves references within the vector: no allocation.
    timers_.erase(std::remove_if(timers_.begin(), timers_.end(),
                                 [](const Ref<NSTimer>& timer) { return !timer->valid_; }),
                  timers_.end());
}

void NSRunLoop::wait(std::optional<backend::Nanoseconds> until)
{
    if (hasHandedBlocks())
        return;
    if (holdsClock()) {
        waitForHandedBlocks();
        return;
    }
    if (backend::Backend* host = backend::current())
        host->waitForEvents(until);
    else if (backend::clock().isVirtual() || awaitedWork_ == 0)
        backend::clock().sleepUntil(until.value_or(backend::clock().now()));
    else
        waitForHandedBlocks(until);
}

void NSRunLoop::handArrivedInput()
{
    if (backend::Backend* host = backend::current())
        host->handArrivedInput();
}

void NSRunLoop::invalidateAll()
{
    // Invalidating a timer may end its target, whose teardown may touch the
    // timers: work on a copy, and keep every timer alive until all are done.
    std::vector<Ref<NSTimer>> timers = timers_;
    for (const Ref<NSTimer>& timer : timers)
        timer->invalidate();
    timers_.clear();
    observers_.clear();
    // No screen is coming for the blocks waiting for one; they go here,
    // outside the lock, with what they hold.
    std::vector<AfterPresent> waiting;
    {
        std::lock_guard lock(handedMutex_);
        waiting.swap(afterPresent_);
    }
}

void NSRunLoop::performBlock(std::function<void()> block)
{
    {
        std::lock_guard lock(handedMutex_);
        handed_.push_back(std::move(block));
    }
    handedArrived_.notify_one();
    if (backend::Backend* host = backend::current())
        host->wake();
}

namespace {

// The longest a block waits for a screen: a frame at 60 a second, and a little.
constexpr backend::Nanoseconds frameWait = 20'000'000;

}

void NSRunLoop::performBlockAfterPresent(std::function<void()> block)
{
    if (backend::clock().isVirtual()) {
        performBlock(std::move(block));
        return;
    }
    {
        std::lock_guard lock(handedMutex_);
        afterPresent_.push_back({std::move(block), backend::clock().now()});
    }
    // Woken, the run loop waits again no later than the block's frame's time.
    handedArrived_.notify_one();
    if (backend::Backend* host = backend::current())
        host->wake();
}

void NSRunLoop::screenPresented()
{
    ranAfterPresent_ |= performBlocksAfterPresent(true);
}

bool NSRunLoop::performBlocksAfterPresent(bool presented)
{
    std::vector<AfterPresent> blocks;
    {
        std::lock_guard lock(handedMutex_);
        if (afterPresent_.empty())
            return false;
        if (!presented && afterPresent_.front().handedAt + frameWait > backend::clock().now())
            return false;
        blocks.swap(afterPresent_);
    }
    for (AfterPresent& waiting : blocks)
        waiting.block();
    return true;
}

std::optional<backend::Nanoseconds> NSRunLoop::latestForBlocksAfterPresent()
{
    std::lock_guard lock(handedMutex_);
    if (afterPresent_.empty())
        return std::nullopt;
    return afterPresent_.front().handedAt + frameWait;
}

void NSRunLoop::endAwaitedWork()
{
    if (awaitedWork_ > 0)
        --awaitedWork_;
}

// "Awaited work" in NSRunLoop.h.
bool NSRunLoop::holdsClock() const
{
    return awaitedWork_ > 0 && backend::clock().isVirtual();
}

bool NSRunLoop::settleAwaitedWork()
{
    bool ran = false;
    while (holdsClock()) {
        waitForHandedBlocks();
        ran |= performHandedBlocks();
    }
    return ran;
}

bool NSRunLoop::hasHandedBlocks()
{
    std::lock_guard lock(handedMutex_);
    return !handed_.empty();
}

void NSRunLoop::waitForHandedBlocks(std::optional<backend::Nanoseconds> until)
{
    std::unique_lock lock(handedMutex_);
    // A block handed to wait for a screen moves the time to wake up to.
    const auto arrived = [this, waitingForScreen = afterPresent_.size()] {
        return !handed_.empty() || afterPresent_.size() != waitingForScreen;
    };
    if (!until) {
        handedArrived_.wait(lock, arrived);
        return;
    }
    // The monotonic clock is the steady clock's.
    const backend::Nanoseconds now = backend::clock().now();
    const auto left = std::chrono::nanoseconds(*until > now ? *until - now : 0);
    handedArrived_.wait_for(lock, left, arrived);
}

bool NSRunLoop::performHandedBlocks()
{
    // A block may hand over more: those wait for the next pass.
    std::vector<std::function<void()>> blocks;
    {
        std::lock_guard lock(handedMutex_);
        blocks.swap(handed_);
    }
    if (blocks.empty())
        return false;
    for (std::function<void()>& block : blocks)
        block();
    return true;
}

std::size_t NSRunLoop::timerCount() const
{
    std::size_t valid = 0;
    for (const Ref<NSTimer>& timer : timers_)
        valid += timer->valid_ ? 1 : 0;
    return valid;
}
