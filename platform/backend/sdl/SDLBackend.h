#pragma once
// A desktop window: SDL2 shows the composed screen and turns the mouse and
// touchscreen into touches. It is built as a module of its own (see
// backend/WindowModule.h), so that a headless run never loads SDL.

#include "backend/WindowModule.h"

namespace backend {

// The module's entry point: the window, or none with the reason in `failure`.
// The caller owns the backend it yields.
extern "C" Backend* pelorinOpenWindow(const WindowSettings& settings, std::string& failure);

}
