#pragma once
// The desktop window lives in a module of its own, loaded only when a run
// asks for a window: SDL and the many libraries it brings stay out of headless
// runs, and out of the way of the OpenGL driver's symbol lookups.

#include "backend/Backend.h"

#include <memory>
#include <string>
#include <string_view>

namespace backend {

// How the window's own lines reach the user (a display lost, a scale
// lowered): the program's error line, given from above so that the seam
// need not know it.
using ReportLine = void (*)(std::string_view line);

struct WindowSettings {
    std::string title;
    int width = 0;    // points
    int height = 0;
    // Window pixels per point to open at, lowered to fit the display's
    // usable area; 0 chooses from the display (its DPI on X11, the output's
    // scale on Wayland).
    double scale = 0;
    ReportLine report = nullptr;
};

// The module's file name; it sits beside the program.
inline constexpr const char* windowModuleName = "pelorin-window.so";

// Loads the module from the folder and opens the window, or yields none with
// the reason in `failure`.
std::unique_ptr<Backend> openWindow(const std::string& moduleFolder, const WindowSettings& settings,
                                    std::string& failure);

}
