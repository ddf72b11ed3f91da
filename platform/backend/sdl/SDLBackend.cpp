#include "backend/sdl/SDLBackend.h"

#include "backend/sdl/MouseFingers.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <utility>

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
        // Otherwise SDL backs the software renderer's window with a GL context
        // of its own, current on this thread, where EGL then cannot make the
        // application's context current.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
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
        mouse_.emplace(static_cast<float>(width_), static_cast<float>(height_));
        window_ = SDL_CreateWindow(settings.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width_,
                                   height_, SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI);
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

    void wake() override
    {
        SDL_Event event{};
        event.type = SDL_USEREVENT;
        SDL_PushEvent(&event);
    }

    void present(const ScreenImage& screen) override
    {
        if (screen.width != width_ || screen.height != height_)
            return;
        SDL_UpdateTexture(texture_, nullptr, screen.pixels, screen.stride);
        show();
        // The window appears with the first screen the application composed,
        // so that it never shows, or takes input, before the interface is up.
        if (!shown_) {
            SDL_ShowWindow(window_);
            shown_ = true;
        }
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
            if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED || event.window.event == SDL_WINDOWEVENT_FOCUS_LOST)
                altHeld_ = (SDL_GetModState() & KMOD_ALT) != 0;
            return false;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            // The modifiers as of this key, in the order of the events: SDL's
            // own state may already be ahead, at the last event it has read.
            altHeld_ = (event.key.keysym.mod & KMOD_ALT) != 0;
            return false;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            return mouseButton(event.button);
        case SDL_MOUSEMOTION:
            return mouseMotion(event.motion);
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP:
            return finger(event.tfinger);
        case SDL_USEREVENT:
            return true;   // wake(): the run loop has work handed to it
        default:
            return false;
        }
    }

    // Mouse positions come in points: the renderer's logical size makes SDL
    // map them from the window's pixels, whatever the window's size or scale.
    bool mouseButton(const SDL_MouseButtonEvent& button)
    {
        // A touchscreen's fingers arrive as fingers; the mouse events SDL
        // makes of them would count them twice.
        if (button.which == SDL_TOUCH_MOUSEID || button.button != SDL_BUTTON_LEFT)
            return false;
        const float x = static_cast<float>(button.x);
        const float y = static_cast<float>(button.y);
        if (button.type == SDL_MOUSEBUTTONDOWN) {
            std::optional<TouchInput> input = mouse_->press(x, y, altHeld_);
            // The drag goes on, and ends, outside the window too.
            if (input)
                SDL_CaptureMouse(SDL_TRUE);
            return deliver(input);
        }
        SDL_CaptureMouse(SDL_FALSE);
        return deliver(mouse_->release(x, y));
    }

    bool mouseMotion(const SDL_MouseMotionEvent& motion)
    {
        if (motion.which == SDL_TOUCH_MOUSEID)
            return false;
        const float x = static_cast<float>(motion.x);
        const float y = static_cast<float>(motion.y);
        // The button went up where we could not see it: the drag ends here.
        if (mouse_->isDown() && !(motion.state & SDL_BUTTON_LMASK)) {
            SDL_CaptureMouse(SDL_FALSE);
            return deliver(mouse_->release(x, y));
        }
        return deliver(mouse_->drag(x, y));
    }

    // Finger positions come normalised to the renderer's viewport.
    bool finger(const SDL_TouchFingerEvent& finger)
    {
        const std::pair key(finger.touchId, finger.fingerId);
        TouchPhase phase = TouchPhase::moved;
        auto known = fingers_.find(key);
        if (finger.type == SDL_FINGERDOWN) {
            // A finger SDL never lifted keeps its id: the down is not news.
            if (known == fingers_.end())
                known = fingers_.emplace(key, nextFinger_++).first;
            phase = TouchPhase::began;
        } else if (known == fingers_.end()) {
            return false;
        } else if (finger.type == SDL_FINGERUP) {
            phase = TouchPhase::ended;
        }
        const TouchInput input{phase, {{known->second, finger.x * static_cast<float>(width_),
                                        finger.y * static_cast<float>(height_)}}};
        if (phase == TouchPhase::ended)
            fingers_.erase(known);
        return deliver(input);
    }

    bool deliver(const std::optional<TouchInput>& input)
    {
        if (!input || !handler_)
            return false;
        handler_->touchInput(*input);
        return true;
    }

    MonotonicClock clock_;
    EventHandler* handler_ = nullptr;
    bool initialised_ = false;
    bool shown_ = false;
    bool altHeld_ = false;   // Alt, as of the last event handled
    int width_ = 0;
    int height_ = 0;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    std::optional<MouseFingers> mouse_;
    // Touchscreen fingers by device and finger, and the ids they go by.
    std::map<std::pair<SDL_TouchID, SDL_FingerID>, std::int64_t> fingers_;
    std::int64_t nextFinger_ = 1;
};

}

Backend* pelorinOpenWindow(const WindowSettings& settings, std::string& failure)
{
    auto window = std::make_unique<SDLBackend>();
    if (!window->open(settings, failure))
        return nullptr;
    return window.release();
}

}
