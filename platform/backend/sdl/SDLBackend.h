#pragma once
// A desktop window: SDL2 shows the composed screen and turns the mouse and
// touchscreen into touches.

#include "backend/Backend.h"

#include <memory>
#include <string>

namespace backend {

struct WindowSettings {
    std::string title;
    int width = 0;    // points
    int height = 0;
};

// The window, or none with the reason in `failure`.
std::unique_ptr<Backend> openSDLWindow(const WindowSettings& settings, std::string& failure);

}
