/*
 * Creates timers, fires them and works out their next time. Both factories end in schedule, which
 * stamps the start and gives the timer to the main run loop; that loop calls fire when the time
 * has come, then advanceSchedule if the timer is still valid. Fire times are whole multiples of
 * the interval counted from the start, so late passes do not add up to drift.
 */
#include "Foundation/NSTimer.h"

#include "Foundation/NSRunLoop.h"

#include <cmath>

namespace {
// As Foundation does, a non-positive interval means the shortest one.
double usableInterval(double seconds)
{
    return seconds > 0.0 ? seconds : 0.0001;
}
}

NSTimer* NSTimer::scheduledTimerWithTimeInterval(double seconds, NSObject* target, SEL selector,
                                                 NSObject* userInfo, bool repeats)
{
    Ref<NSTimer> timer = alloc<NSTimer>();
    timer->target_ = Ref<NSObject>(target);
    timer->selector_ = selector;
    timer->userInfo_ = Ref<NSObject>(userInfo);
    return schedule(std::move(timer), seconds, repeats);
}

NSTimer* NSTimer::scheduledTimerWithTimeInterval(double seconds, bool repeats,
                                                 std::function<void(NSTimer*)> block)
{
    Ref<NSTimer> timer = alloc<NSTimer>();
    timer->block_ = std::move(block);
    return schedule(std::move(timer), seconds, repeats);
}

NSTimer* NSTimer::schedule(Ref<NSTimer> timer, double seconds, bool repeats)
{
    timer->interval_ = usableInterval(seconds);
    timer->repeats_ = repeats;
    timer->valid_ = true;
    timer->start_ = backend::clock().now();
    timer->firesScheduled_ = 1;
    timer->fireTime_ = timer->start_ + backend::toNanoseconds(timer->interval_);
    // The plain pointer is taken before the move empties the handle; from then on the run loop's
    // reference keeps the timer alive.
    NSTimer* scheduled = timer;
    NSRunLoop::mainRunLoop()->addTimer(std::move(timer));
    return scheduled;
}

void NSTimer::fire()
{
    if (!valid_)
        return;
    // The callback may lead to the last other reference being dropped, and repeats_ is still read
    // afterwards.
    Ref<NSTimer> keepAlive(this);
    if (block_)
        block_(this);
    else
        selector_.performOn(target_);
    if (!repeats_)
        invalidate();
}

void NSTimer::invalidate()
{
    if (!valid_)
        return;
    valid_ = false;
    // Giving up the target may end it, and its teardown may invalidate this
    // timer again: by then the timer is already invalid.
    Ref<NSObject> target = std::move(target_);
    Ref<NSObject> userInfo = std::move(userInfo_);
    std::function<void(NSTimer*)> block = std::move(block_);
}

void NSTimer::advanceSchedule(backend::Nanoseconds now)
{
    const double intervalNanoseconds = interval_ * 1e9;
    std::uint64_t next = firesScheduled_ + 1;
    // Fire times already missed are skipped. With start 0, an interval of 0.1 s and now at 0.35 s,
    // three intervals have passed, so next is 4 and the timer fires at 0.4 s.
    if (now > start_) {
        auto passed = static_cast<std::uint64_t>(std::floor(static_cast<double>(now - start_) / intervalNanoseconds));
        if (passed + 1 > next)
            next = passed + 1;
    }
    auto fireTimeOf = [&](std::uint64_t k) {
        return start_ + backend::toNanoseconds(static_cast<double>(k) * interval_);
    };
    // Rounding in the division can leave the candidate at or before now; stepping on ensures the
    // new time lies ahead.
    while (fireTimeOf(next) <= now)
        ++next;
    firesScheduled_ = next;
    fireTime_ = fireTimeOf(next);
}
