#include "Foundation/NSRunLoop.h"

#include "backend/Backend.h"

#include <algorithm>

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
        fireDueTimers(deadline ? std::min(now, *deadline) : now);
        for (const auto& observer : observers_)
            observer();
        if (stopped_ || (deadline && now >= *deadline))
            break;
        std::optional<backend::Nanoseconds> wake = nextFireTime();
        if (deadline && (!wake || *deadline < *wake))
            wake = deadline;
        if (!wake && !backend::current())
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
    if (backend::Backend* host = backend::current())
        host->waitForEvents(until);
    else if (until)
        backend::clock().sleepUntil(*until);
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
}

std::size_t NSRunLoop::timerCount() const
{
    std::size_t valid = 0;
    for (const Ref<NSTimer>& timer : timers_)
        valid += timer->valid_ ? 1 : 0;
    return valid;
}
