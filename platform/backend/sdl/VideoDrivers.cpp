/*
 * Turns environment variables, read afresh on each call, into a comma-separated list of drivers
 * and the message for when none opens. A driver ruled out beforehand still adds its reason to the
 * message, so the list can be empty while the message is not.
 */
#include "backend/sdl/VideoDrivers.h"

#include <cstdlib>
#include <string_view>
#include <vector>

namespace backend {

namespace {

// Unset and set-but-empty variables both come back empty, and the callers treat them alike.
std::string variable(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::vector<std::string> split(const std::string& list)
{
    std::vector<std::string> words;
    std::string::size_type start = 0;
    while (start <= list.size()) {
        // Without another comma, find gives npos, which min cuts to the list's size; start then
        // passes the end and the loop stops. Empty words are dropped, so "x11,,wayland" gives two.
        const std::string::size_type comma = std::min(list.find(',', start), list.size());
        if (comma > start)
            words.push_back(list.substr(start, comma - start));
        start = comma + 1;
    }
    return words;
}

// libwayland looks for a display's socket in XDG_RUNTIME_DIR, which must be
// an absolute path, unless the display's name is one itself.
std::string waylandRuntimeProblem(const std::string& display)
{
    if (display.starts_with('/'))
        return {};
    const std::string runtime = variable("XDG_RUNTIME_DIR");
    if (runtime.empty())
        return "XDG_RUNTIME_DIR is not set";
    if (!runtime.starts_with('/'))
        return "XDG_RUNTIME_DIR is not an absolute path: " + runtime;
    return {};
}

void append(std::string& list, std::string_view separator, const std::string& item)
{
    if (!list.empty())
        list += separator;
    list += item;
}

}

VideoDriverChoice chooseVideoDrivers()
{
    std::vector<std::string> wanted = split(variable("SDL_VIDEODRIVER"));
    if (wanted.empty()) {
        // A Wayland session's own windows first, X11 (or Xwayland) after.
        if (!variable("WAYLAND_DISPLAY").empty())
            wanted.push_back("wayland");
        if (!variable("DISPLAY").empty())
            wanted.push_back("x11");
    }
    if (wanted.empty())
        return {{}, noDisplay};

    VideoDriverChoice choice;
    for (const std::string& driver : wanted) {
        std::string failure;
        if (driver == "wayland") {
            std::string display = variable("WAYLAND_DISPLAY");
            // Only reached when SDL_VIDEODRIVER names wayland: the fallback above adds it only if
            // WAYLAND_DISPLAY has a value.
            if (display.empty())
                display = "wayland-0";   // libwayland's own default
            failure = "cannot reach the Wayland compositor at " + display;
            if (const std::string problem = waylandRuntimeProblem(display); !problem.empty()) {
                append(choice.failure, "; ", failure + ": " + problem);
                // Skips the driver but keeps its reason: with both displays set and no
                // XDG_RUNTIME_DIR, drivers is "x11" and the message covers both.
                continue;
            }
        } else if (driver == "x11") {
            const std::string display = variable("DISPLAY");
            failure = display.empty() ? "cannot open an X display: DISPLAY is not set"
                                      : "cannot open the X display " + display;
        } else {
            failure = "cannot open a window: the video driver '" + driver + "' is not available";
        }
        append(choice.drivers, ",", driver);
        append(choice.failure, "; ", failure);
    }
    return choice;
}

}
