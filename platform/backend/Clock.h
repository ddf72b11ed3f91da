#pragma once
// The host's clock: a monotonic count of nanoseconds. The run loop, the Mach
// clock and the backends read it; a window runs on the real monotonic clock, a
// headless run on a virtual clock that moves only when it is told to.

#include <cstdint>

namespace backend {

using Nanoseconds = std::uint64_t;

class Clock {
public:
    virtual ~Clock() = default;
    virtual Nanoseconds now() const = 0;
    // Returns once now() has reached the deadline: sleeps, or moves there.
    virtual void sleepUntil(Nanoseconds deadline) = 0;
    // True for a clock that moves only when told to, never while work runs.
    virtual bool isVirtual() const { return false; }
};

class MonotonicClock final : public Clock {
public:
    Nanoseconds now() const override;
    void sleepUntil(Nanoseconds deadline) override;
};

class VirtualClock final : public Clock {
public:
    explicit VirtualClock(Nanoseconds start = 0) : now_(start) {}
    Nanoseconds now() const override { return now_; }
    // Moves straight to the deadline; a deadline in the past leaves the clock.
    void sleepUntil(Nanoseconds deadline) override;
    bool isVirtual() const override { return true; }
    void set(Nanoseconds now) { now_ = now; }
    void advance(Nanoseconds by) { now_ += by; }

private:
    Nanoseconds now_;
};

// The clock in use: the monotonic clock, unless a ClockScope put another in.
Clock& clock();

// Puts a clock in use for the scope's lifetime, then restores the one before.
class ClockScope {
public:
    explicit ClockScope(Clock& clock);
    ~ClockScope();
    ClockScope(const ClockScope&) = delete;
    ClockScope& operator=(const ClockScope&) = delete;

private:
    Clock* previous_;
};

Nanoseconds toNanoseconds(double seconds);

}
