#pragma once
// How much memory this process may still take before the system would have
// to kill something: the kernel's estimate of what it can hand out without
// swapping (MemAvailable in /proc/meminfo), lowered to the room left under
// the memory limit of the process's control group (cgroup v2's memory.max
// less memory.current, or v1's memory.limit_in_bytes less
// memory.usage_in_bytes).
//
// Every path is read under `root` ("" for the system's own), so that tests
// can stand a folder of their own in for /proc and /sys.

#include <cstdint>
#include <optional>
#include <string>

namespace memory {

// None when not even /proc/meminfo tells.
std::optional<std::uint64_t> available(const std::string& root = "");

// "1.5 GiB", "300 MiB", "12 KiB", "17 bytes".
std::string describeBytes(std::uint64_t bytes);

}
