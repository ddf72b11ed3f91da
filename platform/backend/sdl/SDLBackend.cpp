#include "backend/sdl/SDLBackend.h"

#include "backend/sdl/ConnectionWatch.h"
#include "backend/sdl/MouseFingers.h"
#include "backend/sdl/ScreenPresenter.h"
#include "backend/sdl/VideoDrivers.h"
#include "backend/sdl/WindowAppId.h"
#include "backend/sdl/WindowVisibility.h"
#include "backend/sdl/X11Failures.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <wayland-client.h>

#if __has_include("WindowIcon.inc")
#include "WindowIcon.inc"
#define PELORIN_WINDOW_ICON 1
#endif

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <utility>

namespace backend {

namespace {

// Window pixels per point for a display: its DPI over the 96 of a plain
// screen, rounded, from 1 to 3, and no larger than leaves the whole window on
// the display.
int scaleForDisplay(int displayIndex, int width, int height)
{
    float dpi = 0;
    if (SDL_GetDisplayDPI(displayIndex, nullptr, &dpi, nullptr) != 0 || !std::isfinite(dpi))
        return 1;
    int scale = std::clamp(static_cast<int>(std::lround(dpi / 96.0f)), 1, 3);
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(displayIndex, &usable) == 0)
        while (scale > 1 && (width * scale > usable.w || height * scale > usable.h))
            --scale;
    return scale;
}

class SDLBackend final : public Backend {
public:
    ~SDLBackend() override
    {
        // Over a lost connection nothing of the window can be taken down:
        // the process is ending.
        if (watch_ && watch_->lost()) {
            (void)presenter_.release();
            return;
        }
        visibility_.reset();
        watch_.reset();
        presenter_.reset();
        if (window_)
            SDL_DestroyWindow(window_);
        if (initialised_)
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    bool open(const WindowSettings& settings, std::string& failure)
    {
        const VideoDriverChoice drivers = chooseVideoDrivers();
        if (drivers.drivers.empty()) {
            failure = drivers.failure;
            return false;
        }
        SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
        SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.drivers.c_str());
        ScreenPresenter::chooseRenderer();
        ScreenPresenter::keepSoftwareRasterOnTheCallingThread();
        announceWindowAppId();
        // Before SDL starts: it keeps the handlers it finds, hands failures
        // on to them and puts them back when it closes the display.
        if (std::getenv("DISPLAY"))
            watchX11Failures();
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            failure = drivers.failure;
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
        // A Wayland window is sized in the compositor's units, its output's
        // scale apart; an X11 window in pixels, its scale from the DPI.
        const bool wayland = std::strcmp(driver, "wayland") == 0;
        const int scale = settings.scale > 0 || wayland ? settings.scale : scaleForDisplay(0, width_, height_);
        window_ = SDL_CreateWindow(windowTitle(settings.title).c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                   width_ * std::max(scale, 1), height_ * std::max(scale, 1),
                                   SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_OPENGL);
        if (!window_) {
            failure = std::string("cannot open a window: ") + SDL_GetError();
            return false;
        }
        if (wayland)
            followOutputScale(scale);
        watchConnection();
        presenter_ = std::make_unique<ScreenPresenter>();
        if (!presenter_->open(window_, width_, height_, failure))
            return false;
        // On the window as the renderer leaves it.
        showIcon();
        visibility_ = std::make_unique<WindowVisibility>(window_, [this] { wake(); });
        return true;
    }

    Clock& clock() override { return clock_; }
    void setEventHandler(EventHandler* handler) override { handler_ = handler; }

    // Every wait is SDL's, which a signal (SIGTERM, SIGINT: SDL's quit)
    // and the window's events end; only what is left below a millisecond is
    // slept on the clock. Events that are not for the handler (the window
    // covered, say) end SDL's wait, not this one.
    void waitForEvents(std::optional<Nanoseconds> deadline) override
    {
        for (;;) {
            SDL_Event event;
            bool delivered = false;
            bool waited = true;
            if (!deadline) {
                if (SDL_WaitEvent(&event))
                    delivered = handle(event);
            } else {
                const Nanoseconds now = clock_.now();
                const Nanoseconds left = *deadline > now ? *deadline - now : 0;
                const int milliseconds = static_cast<int>(std::min<Nanoseconds>(left / 1000000u, 1000u));
                waited = milliseconds > 0;
                if (waited ? SDL_WaitEventTimeout(&event, milliseconds) : SDL_PollEvent(&event))
                    delivered = handle(event);
            }
            while (SDL_PollEvent(&event))
                delivered = handle(event) || delivered;
            delivered = noticeFailure() || delivered;
            delivered = noticeVisibility() || delivered;
            if (delivered)
                return;
            if (deadline && !waited) {
                clock_.sleepUntil(*deadline);
                return;
            }
        }
    }

    void handArrivedInput() override
    {
        SDL_Event event;
        while (SDL_PollEvent(&event))
            handle(event);
    }

    bool droppedFile(const SDL_DropEvent& drop)
    {
        if (!drop.file)
            return false;
        const std::string path = drop.file;
        SDL_free(drop.file);
        if (handler_)
            handler_->filesDropped({path});
        return true;
    }

    bool wantsEveryScreen() const override { return true; }
    void wake() override
    {
        SDL_Event event{};
        event.type = SDL_USEREVENT;
        SDL_PushEvent(&event);
    }

    void present(const ScreenImage& screen) override
    {
        if (lost_ || (watch_ && watch_->lost()) || screen.width != width_ || screen.height != height_)
            return;
        if (shown_)
            visibility_->presenting(clock_.now());
        presenter_->show(&screen);
        // The window appears with the first screen the application composed,
        // so that it never shows, or takes input, before the interface is up.
        if (!shown_) {
            SDL_ShowWindow(window_);
            shown_ = true;
        }
    }

private:
    // Window pixels per point: the output's scale, or as asked; each point
    // stays a sharp square of whole pixels of the output.
    void followOutputScale(int asked)
    {
        int pixels = 0;
        int units = 0;
        SDL_GetWindowSizeInPixels(window_, &pixels, nullptr);
        SDL_GetWindowSize(window_, &units, nullptr);
        const int outputScale = units > 0 ? std::max(1, pixels / units) : 1;
        const int wanted = asked > 0 ? asked : outputScale;
        const int made = std::max(asked, 1);
        if (wanted != made * outputScale)
            SDL_SetWindowSize(window_, std::max(1, width_ * wanted / outputScale),
                              std::max(1, height_ * wanted / outputScale));
    }

    // The icon drawn at build time, for task bars and window lists.
    void showIcon()
    {
#ifdef PELORIN_WINDOW_ICON
        SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint32_t*>(windowIconPixels),
                                                               windowIconSize, windowIconSize, 32,
                                                               windowIconSize * 4, SDL_PIXELFORMAT_ARGB8888);
        if (!icon)
            return;
        SDL_SetWindowIcon(window_, icon);
        SDL_FreeSurface(icon);
#endif
    }

    void watchConnection()
    {
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (!SDL_GetWindowWMInfo(window_, &info))
            return;
        if (info.subsystem == SDL_SYSWM_X11)
            watch_ = std::make_unique<ConnectionWatch>(ConnectionNumber(info.info.x11.display),
                                                       "lost the connection to the X server", [this] { wake(); });
        else if (info.subsystem == SDL_SYSWM_WAYLAND)
            watch_ = std::make_unique<ConnectionWatch>(wl_display_get_fd(info.info.wl.display),
                                                       "lost the connection to the Wayland compositor",
                                                       [this] { wake(); });
    }

    // Shown or hidden since the handler last heard; only once the window
    // has first been shown.
    bool noticeVisibility()
    {
        const std::optional<bool> visible = visibility_->changed(clock_.now());
        if (!visible || !shown_ || !handler_)
            return false;
        handler_->screenVisibilityChanged(*visible);
        return true;
    }

    // A request of the window that failed ends the run, once; the window
    // shows nothing more.
    bool noticeFailure()
    {
        if (lost_)
            return false;
        std::optional<std::string> failure = takeX11Failure();
        if (!failure && watch_ && watch_->lost())
            failure = watch_->reason();
        if (!failure)
            return false;
        lost_ = true;
        if (handler_)
            handler_->hostFailed(*failure);
        return true;
    }

    // True when the event went to the handler.
    bool handle(const SDL_Event& event)
    {
        switch (event.type) {
        case SDL_QUIT:
            // SDL says quit when it finds the compositor gone, too.
            if (watch_ && watch_->lost())
                return noticeFailure();
            if (handler_)
                handler_->quitRequested();
            return true;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_EXPOSED && shown_ && !lost_)
                presenter_->show(nullptr);
            visibility_->windowEvent(event.window);
            if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED || event.window.event == SDL_WINDOWEVENT_FOCUS_LOST)
                altHeld_ = (SDL_GetModState() & KMOD_ALT) != 0;
            return false;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            // The modifiers as of this key, in the order of the events: SDL's
            // own state may already be ahead, at the last event it has read.
            altHeld_ = (event.key.keysym.mod & KMOD_ALT) != 0;
            return event.type == SDL_KEYDOWN && key(event.key.keysym);
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            return mouseButton(event.button);
        case SDL_MOUSEMOTION:
            return mouseMotion(event.motion);
        case SDL_MOUSEWHEEL:
            return mouseWheel(event.wheel);
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP:
            return finger(event.tfinger);
        case SDL_SYSWMEVENT:
            if (event.syswm.msg)
                visibility_->systemEvent(*event.syswm.msg);
            return false;
        case SDL_USEREVENT:
            return true;   // wake(): the run loop has work handed to it
        case SDL_DROPFILE:
            return droppedFile(event.drop);
        default:
            return false;
        }
    }

    // Ctrl+Q and Ctrl+W quit, as closing the window does; every other key
    // goes to the handler.
    bool key(const SDL_Keysym& key)
    {
        if (!handler_)
            return false;
        if ((key.mod & KMOD_CTRL) && (key.sym == SDLK_q || key.sym == SDLK_w)) {
            handler_->quitRequested();
            return true;
        }
        // SDL's scancodes are the keys' USB HID usages.
        handler_->keyInput({static_cast<std::uint32_t>(key.scancode), (key.mod & KMOD_SHIFT) != 0,
                            (key.mod & KMOD_CTRL) != 0, (key.mod & KMOD_ALT) != 0});
        return true;
    }

    // Mouse positions come in points: the renderer's logical size makes SDL
    // map them from the window's pixels, whatever the window's size or scale.
    // The left button drags one finger (two with Alt held), the right button
    // two.
    bool mouseButton(const SDL_MouseButtonEvent& button)
    {
        // A touchscreen's fingers arrive as fingers; the mouse events SDL
        // makes of them would count them twice.
        if (button.which == SDL_TOUCH_MOUSEID || (button.button != SDL_BUTTON_LEFT && button.button != SDL_BUTTON_RIGHT))
            return false;
        const float x = static_cast<float>(button.x);
        const float y = static_cast<float>(button.y);
        if (button.type == SDL_MOUSEBUTTONDOWN) {
            std::optional<TouchInput> input = mouse_->press(x, y, button.button == SDL_BUTTON_RIGHT || altHeld_);
            // The drag goes on, and ends, outside the window too.
            if (input) {
                dragButton_ = button.button;
                SDL_CaptureMouse(SDL_TRUE);
            }
            return deliver(input);
        }
        // The other button going up leaves the drag as it is.
        if (button.button != dragButton_)
            return false;
        SDL_CaptureMouse(SDL_FALSE);
        return deliver(mouse_->release(x, y));
    }

    bool mouseMotion(const SDL_MouseMotionEvent& motion)
    {
        if (motion.which == SDL_TOUCH_MOUSEID)
            return false;
        const float x = static_cast<float>(motion.x);
        const float y = static_cast<float>(motion.y);
        pointer_ = {x, y};
        // The button went up where we could not see it: the drag ends here.
        if (mouse_->isDown() && !(motion.state & SDL_BUTTON(dragButton_))) {
            SDL_CaptureMouse(SDL_FALSE);
            return deliver(mouse_->release(x, y));
        }
        return deliver(mouse_->drag(x, y));
    }

    // The wheel turns where the pointer last moved to, in points.
    bool mouseWheel(const SDL_MouseWheelEvent& wheel)
    {
        if (wheel.which == SDL_TOUCH_MOUSEID || wheel.preciseY == 0 || !handler_)
            return false;
        handler_->wheelInput({pointer_.first, pointer_.second, wheel.preciseY});
        return true;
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
    bool lost_ = false;      // a request of the window failed
    bool altHeld_ = false;   // Alt, as of the last event handled
    Uint8 dragButton_ = 0;   // the button whose drag the mouse's fingers follow
    std::pair<float, float> pointer_{0, 0};   // where the mouse last moved, in points
    int width_ = 0;
    int height_ = 0;
    SDL_Window* window_ = nullptr;
    std::unique_ptr<ScreenPresenter> presenter_;
    std::unique_ptr<ConnectionWatch> watch_;
    std::unique_ptr<WindowVisibility> visibility_;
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
