#pragma once
// Shows the composed screen in the window through SDL's OpenGL ES 2 renderer,
// over EGL, the same on Wayland and on X11. The renderer's GL context and the
// application's take turns on the main thread: each showing puts back the
// context that was current before it, so that the application draws on where
// it left off.

#include "backend/Backend.h"
#include "backend/sdl/ScreenPlacement.h"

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
    // A screen of `width` x `height` points, placed in the window's pixels
    // (ScreenPlacement); false with the reason in `failure`.
    bool open(SDL_Window* window, int width, int height, std::string& failure);
    // The window's size in pixels changed: the screen is placed again.
    void windowResized();
    const ScreenPlacement& placement() const { return placement_; }
    // Shows this screen, composed at the placement's scale; none shows the
    // last one again (the window was exposed or resized).
    void show(const ScreenImage* screen);

private:
    ScreenPlacement placementInWindow() const;

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    int textureWidth_ = 0;
    int textureHeight_ = 0;
    int width_ = 0;    // points
    int height_ = 0;
    ScreenPlacement placement_{1, 1, 1, 1};
};

}
