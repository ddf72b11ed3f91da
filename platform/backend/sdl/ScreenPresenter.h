#pragma once
// Shows the composed screen in the window through SDL's OpenGL ES 2 renderer,
// over EGL, the same on Wayland and on X11. The renderer's GL context and the
// application's take turns on the main thread: each showing puts back the
// context that was current before it, so that the application draws on where
// it left off.

#include "backend/Backend.h"

#include <SDL.h>

#include <string>

namespace backend {

class ScreenPresenter {
public:
    ScreenPresenter() = default;
    ~ScreenPresenter();
    ScreenPresenter(const ScreenPresenter&) = delete;
    ScreenPresenter& operator=(const ScreenPresenter&) = delete;

    // Before SDL's video starts: the renderer and the EGL it runs on.
    static void chooseRenderer();
    // Before any OpenGL context is made: llvmpipe draws on the thread that
    // calls it, unless the user says otherwise (LP_NUM_THREADS).
    static void keepSoftwareRasterOnTheCallingThread();
    // A screen of `width` x `height` points, scaled up to the window's
    // pixels whole; false with the reason in `failure`.
    bool open(SDL_Window* window, int width, int height, std::string& failure);
    // Shows this screen; none shows the last one again (the window was
    // exposed).
    void show(const ScreenImage* screen);

private:
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
};

}
