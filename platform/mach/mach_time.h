#pragma once
// The kernel's absolute clock: a monotonic count of ticks, and the timebase that
// turns ticks into nanoseconds (ticks * numer / denom).

#include <cstdint>

using kern_return_t = int;
constexpr kern_return_t KERN_SUCCESS = 0;

struct mach_timebase_info_data_t {
    std::uint32_t numer;
    std::uint32_t denom;
};
using mach_timebase_info_t = mach_timebase_info_data_t*;

kern_return_t mach_timebase_info(mach_timebase_info_t info);
std::uint64_t mach_absolute_time();

namespace mach {
// Sets the timebase reported from now on (1/1 until then: one tick per
// nanosecond); the ticks follow the host clock through it.
void setTimebase(std::uint32_t numer, std::uint32_t denom);
}
