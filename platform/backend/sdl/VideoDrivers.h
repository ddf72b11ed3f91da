#pragma once
// Which of SDL's video drivers the window is tried on, in order, and what the
// user is told when none opens. Left to itself SDL would try every driver it
// has: its Wayland driver, through libwayland, prints a line of its own when
// XDG_RUNTIME_DIR is not set, even with no compositor asked for, and its
// failure names drivers ("wayland,x11 not available"), not the displays that
// could not be reached.

#include <string>

namespace backend {

// Said when there is no display to open a window on.
inline constexpr const char* noDisplay = "no display: set DISPLAY (or WAYLAND_DISPLAY) or run with --headless";

struct VideoDriverChoice {
    // For SDL_HINT_VIDEODRIVER ("wayland,x11"); empty when none can open.
    std::string drivers;
    // The line when none of them opens (or there are none), with the
    // environment's text as it stands: the error line escapes it.
    std::string failure;
};

// From the environment: the user's SDL_VIDEODRIVER, or else Wayland when
// WAYLAND_DISPLAY is set and X11 when DISPLAY is. A Wayland display that
// libwayland could not even look for (XDG_RUNTIME_DIR not set) is left out,
// and said in the failure.
VideoDriverChoice chooseVideoDrivers();

}
