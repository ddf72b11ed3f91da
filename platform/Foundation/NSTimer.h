#pragma once
// A timer on the main run loop. A repeating timer fires on its schedule
// (start + k * interval) and skips the fires it missed; it does not catch up.

#include "Foundation/NSObject.h"
#include "Foundation/SEL.h"
#include "backend/Clock.h"

#include <functional>

class NSRunLoop;

class NSTimer : public NSObject {
public:
    // Schedules the timer on the main run loop, which keeps it until it is
    // invalidated; the caller gets it without ownership. The timer keeps a
    // reference to its target until it is invalidated.
    static NSTimer* scheduledTimerWithTimeInterval(double seconds, NSObject* target, SEL selector,
                                                   NSObject* userInfo, bool repeats);
    // The same with an action of the platform's own instead of a target.
    static NSTimer* scheduledTimerWithTimeInterval(double seconds, bool repeats,
                                                   std::function<void(NSTimer*)> block);

    void fire();
    void invalidate();
    bool isValid() const { return valid_; }
    double timeInterval() const { return interval_; }
    NSObject* userInfo() const { return userInfo_; }
    backend::Nanoseconds fireTime() const { return fireTime_; }

protected:
    ~NSTimer() override = default;

private:
    friend class NSRunLoop;
    static NSTimer* schedule(Ref<NSTimer> timer, double seconds, bool repeats);
    // After a fire at `now`: the next time on the schedule that lies after it.
    void advanceSchedule(backend::Nanoseconds now);

    Ref<NSObject> target_;
    SEL selector_;
    std::function<void(NSTimer*)> block_;
    Ref<NSObject> userInfo_;
    double interval_ = 0;
    bool repeats_ = false;
    bool valid_ = false;
    backend::Nanoseconds start_ = 0;
    backend::Nanoseconds fireTime_ = 0;
    std::uint64_t firesScheduled_ = 0;
    std::uint64_t order_ = 0;   // among timers due at the same time, the older fires first
};
