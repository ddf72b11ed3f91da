/*
 * Estimates the memory left to this process by taking the kernel's system-wide figure and lowering
 * it to the tightest control group limit found. Small readers turn files into optional numbers, so
 * a missing file, an unreadable value or an absent limit drops out of the minimum instead of
 * counting as zero. A separate formatter turns byte counts into short text.
 */
#include "Foundation/AvailableMemory.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <fstream>

namespace memory {

namespace {

std::optional<std::string> firstLine(const std::string& path)
{
    std::ifstream file(path);
    std::string line;
    if (!file || !std::getline(file, line))
        return std::nullopt;
    return line;
}

std::optional<std::uint64_t> number(const std::optional<std::string>& text)
{
    // Digits alone are accepted, which turns "max" into none. The 19-digit cap keeps std::stoull
    // from throwing, since 9999999999999999999 still fits in 64 bits.
    if (!text || text->empty() || text->find_first_not_of("0123456789") != std::string::npos || text->size() > 19)
        return std::nullopt;
    return std::stoull(*text);
}

std::optional<std::uint64_t> memAvailable(const std::string& root)
{
    std::ifstream meminfo(root + "/proc/meminfo");
    std::string line;
    while (std::getline(meminfo, line)) {
        std::uint64_t kibibytes = 0;
        // Other lines fail on the literal prefix and give 0. The kernel's figure is in units of
        // 1024 bytes, so 2048 becomes 2097152.
        if (std::sscanf(line.c_str(), "MemAvailable: %" SCNu64 " kB", &kibibytes) == 1)
            return kibibytes * 1024;
    }
    return std::nullopt;
}

// The room under a limit, or none where there is no limit to read.
std::optional<std::uint64_t> roomUnder(const std::optional<std::uint64_t>& limit,
                                       const std::optional<std::uint64_t>& used)
{
    if (!limit || !used)
        return std::nullopt;
    // Usage can stand above the limit, and the unsigned difference would then wrap to a huge
    // number: limit 100 with 120 used gives 0.
    return *limit > *used ? *limit - *used : 0;
}

// The control group's folder under each hierarchy: "0::/path" for v2, "N:memory:/path" for v1's memory controller.
std::optional<std::uint64_t> cgroupRoom(const std::string& root)
{
    std::ifstream groups(root + "/proc/self/cgroup");
    std::string line;
    std::optional<std::uint64_t> room;
    // Keeps the smallest room seen, so a system with both hierarchies mounted is held to the
    // tighter one.
    const auto lower = [&](const std::optional<std::uint64_t>& more) {
        if (more)
            room = room ? std::min(*room, *more) : *more;
    };
    while (std::getline(groups, line)) {
        const std::size_t first = line.find(':');
        // Passes npos on, since npos + 1 would wrap to 0 and restart the search from the
        // beginning. In "4:cpu,memory:/jobs" the colons at 1 and 12 give the controllers
        // "cpu,memory" and the path "/jobs".
        const std::size_t second = first == std::string::npos ? first : line.find(':', first + 1);
        if (second == std::string::npos)
            continue;
        const std::string controllers = line.substr(first + 1, second - first - 1);
        const std::string path = line.substr(second + 1);
        // Such a path could climb out of the folder it is appended to and read some other group's
        // files.
        if (path.find("..") != std::string::npos)
            continue;
        if (line.compare(0, first, "0") == 0 && controllers.empty()) {
            const std::string folder = root + "/sys/fs/cgroup" + path;
            // "max" is no limit, and reads as none.
            lower(roomUnder(number(firstLine(folder + "/memory.max")), number(firstLine(folder + "/memory.current"))));
        } else if (("," + controllers + ",").find(",memory,") != std::string::npos) {
            const std::string folder = root + "/sys/fs/cgroup/memory" + path;
            lower(roomUnder(number(firstLine(folder + "/memory.limit_in_bytes")),
                            number(firstLine(folder + "/memory.usage_in_bytes"))));
        }
    }
    return room;
}

}

std::optional<std::uint64_t> available(const std::string& root)
{
    std::optional<std::uint64_t> bytes = memAvailable(root);
    // Without the system-wide figure the answer is none, even if a control group limit could be
    // read.
    if (!bytes)
        return std::nullopt;
    if (const std::optional<std::uint64_t> room = cgroupRoom(root))
        bytes = std::min(*bytes, *room);
    return bytes;
}

std::string describeBytes(std::uint64_t bytes)
{
    const char* units[] = {"KiB", "MiB", "GiB", "TiB"};
    if (bytes < 1024)
        return std::to_string(bytes) + " bytes";
    double value = static_cast<double>(bytes) / 1024;
    int unit = 0;
    // Stops at TiB, the last unit, however large the value. 1536 bytes end as "1.5 KiB", and 12288
    // as "12 KiB", because values from 10 up lose the decimal.
    while (value >= 1024 && unit < 3) {
        value /= 1024;
        ++unit;
    }
    char text[32];
    std::snprintf(text, sizeof text, value < 10 ? "%.1f %s" : "%.0f %s", value, units[unit]);
    return text;
}

}
