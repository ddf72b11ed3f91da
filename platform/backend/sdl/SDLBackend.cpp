#include "backend/sdl/SDLBackend.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace backend {

namespace {

const char* const noDisplay = "no display: set DISPLAY (or WAYLAND_DISPLAY) or run with --headless";

class SDLBackend final : public Backend {
public:
    ~SDLBackend() override
    {
        if (texture_)
            SDL_DestroyTexture(texture_);
        if (renderer_)
            SDL_DestroyRenderer(renderer_);
        if (window_)
            SDL_DestroyWindow(window_);
        if (initialised_)
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    bool open(const WindowSettings& settings, std::string& failure)
    {
        if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
            failure = noDisplay;
            return false;
        }
        SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            failure = std::string("cannot open a window: ") + SDL_GetError();
            return false;
        }
        initialised_ = true;
        // Without a display SDL falls back to drivers that show nothing.
        const char* driver = SDL_GetCurrentVideoDriver();
        if (!driver || std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0) {
            failure = noDisplay;
            return false;
        }
        width_ = settings.width;
        height_ = settings.height;
        window_ = SDL_CreateWindow(settings.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width_,
                                   height_, SDL_WINDOW_SHOWN | SDL_WINDOW_ALLOW_HIGHDPI);
        if (!window_) {
            failure = std::string("cannot open a window: ") + SDL_GetError();
            return false;
        }
        renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
        if (!renderer_) {
            failure = std::string("cannot draw into the window: ") + SDL_GetError();
            return false;
        }
        SDL_RenderSetLogicalSize(renderer_, width_, height_);
        texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, width_, height_);
        if (!texture_) {
            failure = std::string("cannot draw into the window: ") + SDL_GetError();
            return false;
        }
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
        SDL_RenderPresent(renderer_);
        return true;
    }

    Clock& clock() override { return clock_; }
    void setEventHandler(EventHandler* handler) override { handler_ = handler; }

    void waitForEvents(std::optional<Nanoseconds> deadline) override
    {
        SDL_Event event;
        bool delivered = false;
        if (!deadline) {
            if (SDL_WaitEvent(&event))
                delivered = handle(event);
        } else {
            const Nanoseconds now = clock_.now();
            if (*deadline > now) {
                // SDL waits in whole milliseconds; the rest is slept exactly.
                const Nanoseconds left = *deadline - now;
                const int milliseconds = static_cast<int>(std::min<Nanoseconds>(left / 1000000u, 1000u));
                if (milliseconds > 0 ? SDL_WaitEventTimeout(&event, milliseconds) : SDL_PollEvent(&event))
                    delivered = handle(event);
            }
        }
        while (SDL_PollEvent(&event))
            delivered = handle(event) || delivered;
        if (!delivered && deadline)
            clock_.sleepUntil(*deadline);
    }

    void present(const ScreenImage& screen) override
    {
        if (screen.width != width_ || screen.height != height_)
            return;
        SDL_UpdateTexture(texture_, nullptr, screen.pixels, screen.stride);
        show();
    }

private:
    void show()
    {
        SDL_RenderClear(renderer_);
        SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
        SDL_RenderPresent(renderer_);
    }

    // True when the event went to the handler.
    bool handle(const SDL_Event& event)
    {
        switch (event.type) {
        case SDL_QUIT:
            if (handler_)
                handler_->quitRequested();
            return true;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_EXPOSED)
                show();
            return false;
        default:
            return false;
        }
    }

    MonotonicClock clock_;
    EventHandler* handler_ = nullptr;
    bool initialised_ = false;
    int width_ = 0;
    int height_ = 0;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
};

}

std::unique_ptr<Backend> openSDLWindow(const WindowSettings& settings, std::string& failure)
{
    auto window = std::make_unique<SDLBackend>();
    if (!window->open(settings, failure))
        return nullptr;
    return window;
}

}
