#include "backend/sdl/ScreenPresenter.h"

#include "backend/KeepCurrentEGLContext.h"

#include <cstdlib>

namespace backend {

namespace {

// The EGL context current on this thread when it is made, current again when
// it goes; SDL is told that its own context is no longer current, so that it
// makes it current again before it next draws.
class KeepCurrentContext {
public:
    explicit KeepCurrentContext(SDL_Window* window) : window_(window) {}
    // SDL lets its own context go first; then the one before is current again.
    ~KeepCurrentContext() { SDL_GL_MakeCurrent(window_, nullptr); }
    KeepCurrentContext(const KeepCurrentContext&) = delete;
    KeepCurrentContext& operator=(const KeepCurrentContext&) = delete;

private:
    backend::KeepCurrentEGLContext before_;
    SDL_Window* window_;
};

bool fail(std::string& failure)
{
    failure = std::string("cannot draw into the window: ") + SDL_GetError();
    return false;
}

}

void ScreenPresenter::chooseRenderer()
{
    // OpenGL ES 2 over EGL on either window system: one path to show frames,
    // where SDL's software renderer has no Wayland one.
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "opengles2");
    SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, "1");
    // Screens are shown pixel for pixel, which needs no filtering (and
    // llvmpipe's linear filtering costs a good share of a frame); one
    // composed before a resize is stretched, only until the next.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    // A hidden window's frames are never waited for.
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
}

void ScreenPresenter::keepSoftwareRasterOnTheCallingThread()
{
    // Mesa's software rasteriser (llvmpipe) draws on the calling thread:
    // frames of 320 x 480 take it well under a millisecond there, and handed
    // to its threads they cost twice the CPU (bench/window). The user's own
    // setting stands; a hardware driver does not read it.
    setenv("LP_NUM_THREADS", "0", 0);
}

ScreenPresenter::~ScreenPresenter()
{
    if (!renderer_)
        return;
    KeepCurrentContext keep(window_);
    if (texture_)
        SDL_DestroyTexture(texture_);
    SDL_DestroyRenderer(renderer_);
}

bool ScreenPresenter::open(SDL_Window* window, int width, int height, std::string& failure)
{
    window_ = window;
    width_ = width;
    height_ = height;
    KeepCurrentContext keep(window_);
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
    if (!renderer_)
        return fail(failure);
    placement_ = placementInWindow();
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    return true;
}

ScreenPlacement ScreenPresenter::placementInWindow() const
{
    int pixelsWide = 0;
    int pixelsHigh = 0;
    if (SDL_GetRendererOutputSize(renderer_, &pixelsWide, &pixelsHigh) != 0)
        SDL_GetWindowSizeInPixels(window_, &pixelsWide, &pixelsHigh);
    return ScreenPlacement(width_, height_, pixelsWide, pixelsHigh);
}

void ScreenPresenter::windowResized()
{
    KeepCurrentContext keep(window_);
    placement_ = placementInWindow();
}

void ScreenPresenter::show(const ScreenImage* screen)
{
    KeepCurrentContext keep(window_);
    if (screen && (!texture_ || screen->width != textureWidth_ || screen->height != textureHeight_)) {
        if (texture_)
            SDL_DestroyTexture(texture_);
        texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, screen->width,
                                     screen->height);
        textureWidth_ = texture_ ? screen->width : 0;
        textureHeight_ = texture_ ? screen->height : 0;
    }
    if (screen && texture_)
        SDL_UpdateTexture(texture_, nullptr, screen->pixels, screen->stride);
    SDL_RenderClear(renderer_);
    if (texture_) {
        const PixelRect at = placement_.placeImage(textureWidth_, textureHeight_);
        const SDL_Rect destination{at.left, at.top, at.width, at.height};
        SDL_RenderCopy(renderer_, texture_, nullptr, &destination);
    }
    SDL_RenderPresent(renderer_);
}

}
