#pragma once
// A stopwatch over the kernel's absolute clock. Reading it neither stops nor
// restarts it.

#include "Foundation/NSObject.h"
#include "mach/mach_time.h"

#include <cstdint>

class MachTimer : public NSObject {
public:
    // Class initialisation: fills the timebase, once per process, before the
    // first instance (init sees to that).
    static void initialize();

    bool init();
    void start();
    float elapsedSeconds();

    // The seconds that a number of clock ticks lasts, in the stopwatch's arithmetic.
    static float secondsForTicks(std::uint64_t ticks);

protected:
    ~MachTimer() override = default;

private:
    static mach_timebase_info_data_t timebase;
    std::uint64_t t0{};
};
