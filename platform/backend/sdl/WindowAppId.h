#pragma once
// A desktop matches a running window to its menu entry, and so to its name
// and icon, by the id the window gives: on Wayland the toplevel's app id, on
// X11 its WM_CLASS. Each program of the build gives the id its menu entry is
// installed under, and is titled with the entry's name; a program without an
// entry (a benchmark) keeps SDL's own choice of id, its executable's name,
// and the title it asked for.

#include <string>

namespace backend {

// Before SDL's video starts, which reads the id once: SDL 2.26 and later take
// it from SDL_VIDEO_WAYLAND_WMCLASS and SDL_VIDEO_X11_WMCLASS, and those the
// user set stand.
void announceWindowAppId();

// The name of the program's menu entry, or `asked` for a program without one.
std::string windowTitle(const std::string& asked);

}
