#include "backend/sdl/SDLBackend.h"

#include "backend/sdl/ConnectionWatch.h"
#include "backend/sdl/MouseFingers.h"
#include "backend/sdl/ScreenPresenter.h"
#include "backend/sdl/VideoDrivers.h"
#include "backend/sdl/WindowAppId.h"
#include "backend/sdl/WindowFit.h"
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
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <utility>

namespace backend {

namespace {

// Window pixels per point for an X11 display: from its DPI.
double scaleForDisplay(int displayIndex)
{
    float dpi = 0;
    if (SDL_GetDisplayDPI(displayIndex, nullptr, &dpi, nullptr) != 0)
        return 1;
    return scaleForDPI(dpi);
}

std::string scaleText(double scale)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", scale);
    return text;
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
        report_ = settings.report;
        // Before SDL starts: it keeps the handlers it finds, hands failures
        // on to them and puts them back when it closes the display.
        if (std::getenv("DISPLAY"))
            watchX11Failures(report_);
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
        const double scale = settings.scale > 0 || wayland ? settings.scale : scaleForDisplay(0);
        window_ = SDL_CreateWindow(windowTitle(settings.title).c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                   width_, height_,
                                   SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_OPENGL |
                                       SDL_WINDOW_RESIZABLE);
        if (!window_) {
            failure = std::string("cannot open a window: ") + SDL_GetError();
            return false;
        }
        openAtScale(scale, settings.scale > 0);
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
    double screenScale() const override { return presenter_->placement().scale(); }
    void wake() override
    {
        SDL_Event event{};
        event.type = SDL_USEREVENT;
        SDL_PushEvent(&event);
    }

    void present(const ScreenImage& screen) override
    {
        if (lost_ || (watch_ && watch_->lost()))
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
    // Sizes the window (made one unit a point) to `wanted` window pixels a
    // point, or by default to the output's scale (Wayland: a unit is that
    // many pixels; X11: one), as large as fits the output's usable area. A
    // scale asked for that does not fit is said once.
    void openAtScale(double wanted, bool asked)
    {
        int pixels = 0;
        int units = 0;
        int unitsHigh = 0;
        SDL_GetWindowSizeInPixels(window_, &pixels, nullptr);
        SDL_GetWindowSize(window_, &units, &unitsHigh);
        const double pixelsPerUnit = units > 0 && pixels > 0 ? static_cast<double>(pixels) / units : 1.0;
        if (wanted <= 0)
            wanted = pixelsPerUnit;
        double scale = wanted;
        SDL_Rect usable{};
        const int display = std::max(SDL_GetWindowDisplayIndex(window_), 0);
        // A Wayland window at the compositor's own scale opens as it is:
        // SDL gives the usable area in the output's pixels on one compositor
        // (weston) and in its units on another (mutter), the same numbers
        // either way, and taking units for pixels would halve the window.
        const bool wayland = std::strcmp(SDL_GetCurrentVideoDriver(), "wayland") == 0;
        if ((asked || !wayland) && SDL_GetDisplayUsableBounds(display, &usable) == 0) {
            const auto [usableWidth, usableHeight] = usablePixels(display, usable, pixelsPerUnit);
            scale = fittedScale(wanted, width_, height_, usableWidth, usableHeight);
        }
        if (asked && scale != wanted)
            report_("--window-scale " + scaleText(wanted) + " does not fit the display's " +
                        std::to_string(usable.w) + " x " + std::to_string(usable.h) + " usable area: the window opens at " +
                        scaleText(scale));
        const int wide = std::max(1, static_cast<int>(std::lround(width_ * scale / pixelsPerUnit)));
        const int high = std::max(1, static_cast<int>(std::lround(height_ * scale / pixelsPerUnit)));
        if (wide != units || high != unitsHigh)
            SDL_SetWindowSize(window_, wide, high);
        SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED_DISPLAY(display), SDL_WINDOWPOS_CENTERED_DISPLAY(display));
    }

    // The usable area in pixels. SDL gives it in pixels or in the window's
    // units, by release and window system (on Wayland 2.26 gives the
    // output's pixels): units would make it larger than the output's mode,
    // which is in pixels. When unsure, the smaller.
    static std::pair<int, int> usablePixels(int display, const SDL_Rect& usable, double pixelsPerUnit)
    {
        SDL_DisplayMode mode{};
        const bool known = SDL_GetDesktopDisplayMode(display, &mode) == 0 && mode.w > 0;
        if (pixelsPerUnit == 1 || !known || usable.w * pixelsPerUnit > mode.w)
            return {usable.w, usable.h};
        return {static_cast<int>(usable.w * pixelsPerUnit), static_cast<int>(usable.h * pixelsPerUnit)};
    }

    // A window event's news for the screen's placement: true when the
    // window's pixels changed, so that the run composes at the new scale.
    bool windowChanged(const SDL_WindowEvent& event)
    {
        if (event.event == SDL_WINDOWEVENT_SIZE_CHANGED || event.event == SDL_WINDOWEVENT_DISPLAY_CHANGED) {
            const double before = presenter_->placement().scale();
            presenter_->windowResized();
            if (shown_ && !lost_)
                presenter_->show(nullptr);
            return presenter_->placement().scale() != before;
        }
        if (event.event == SDL_WINDOWEVENT_EXPOSED && shown_ && !lost_)
            presenter_->show(nullptr);
        return false;
    }

    // F11 puts the window in full screen and takes it out again.
    void toggleFullScreen()
    {
        const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
        SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    }

    // A position in the window's units (SDL's mouse and the window's size)
    // in its pixels.
    std::pair<double, double> pixelsOf(double x, double y) const
    {
        int pixelsWide = 0, pixelsHigh = 0, unitsWide = 0, unitsHigh = 0;
        SDL_GetWindowSizeInPixels(window_, &pixelsWide, &pixelsHigh);
        SDL_GetWindowSize(window_, &unitsWide, &unitsHigh);
        return {unitsWide > 0 ? x * pixelsWide / unitsWide : x, unitsHigh > 0 ? y * pixelsHigh / unitsHigh : y};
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
                                                       "lost the connection to the X server", report_, [this] { wake(); });
        else if (info.subsystem == SDL_SYSWM_WAYLAND)
            watch_ = std::make_unique<ConnectionWatch>(wl_display_get_fd(info.info.wl.display),
                                                       "lost the connection to the Wayland compositor", report_,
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
        case SDL_WINDOWEVENT: {
            const bool rescaled = windowChanged(event.window);
            visibility_->windowEvent(event.window);
            if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED || event.window.event == SDL_WINDOWEVENT_FOCUS_LOST)
                altHeld_ = (SDL_GetModState() & KMOD_ALT) != 0;
            return rescaled;
        }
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
        if (key.sym == SDLK_F11 && !(key.mod & (KMOD_CTRL | KMOD_ALT | KMOD_SHIFT))) {
            toggleFullScreen();
            return false;
        }
        // SDL's scancodes are the keys' USB HID usages.
        handler_->keyInput({static_cast<std::uint32_t>(key.scancode), (key.mod & KMOD_SHIFT) != 0,
                            (key.mod & KMOD_CTRL) != 0, (key.mod & KMOD_ALT) != 0});
        return true;
    }

    // The point of the screen under the mouse, which SDL gives in the
    // window's units.
    ScreenPlacement::Point mousePoint(int x, int y) const
    {
        const auto [pixelX, pixelY] = pixelsOf(x, y);
        return presenter_->placement().pointAt(pixelX, pixelY);
    }

    // Mouse positions are mapped into points through the screen's placement.
    // The left button drags one finger (two with Alt held), the right button
    // two; a press outside the screen does nothing.
    bool mouseButton(const SDL_MouseButtonEvent& button)
    {
        // A touchscreen's fingers arrive as fingers; the mouse events SDL
        // makes of them would count them twice.
        if (button.which == SDL_TOUCH_MOUSEID || (button.button != SDL_BUTTON_LEFT && button.button != SDL_BUTTON_RIGHT))
            return false;
        const auto [x, y] = mousePoint(button.x, button.y);
        if (button.type == SDL_MOUSEBUTTONDOWN) {
            if (!insideScreen(x, y))
                return false;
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
        const auto [x, y] = mousePoint(motion.x, motion.y);
        pointer_ = {x, y};
        // The button went up where we could not see it: the drag ends here.
        if (mouse_->isDown() && !(motion.state & SDL_BUTTON(dragButton_))) {
            SDL_CaptureMouse(SDL_FALSE);
            return deliver(mouse_->release(x, y));
        }
        return deliver(mouse_->drag(x, y));
    }

    bool insideScreen(float x, float y) const
    {
        return x >= 0 && y >= 0 && x < static_cast<float>(width_) && y < static_cast<float>(height_);
    }

    // The wheel turns where the pointer last moved to, in points; outside
    // the screen it turns nothing.
    bool mouseWheel(const SDL_MouseWheelEvent& wheel)
    {
        if (wheel.which == SDL_TOUCH_MOUSEID || wheel.preciseY == 0 || !handler_ ||
            !insideScreen(pointer_.first, pointer_.second))
            return false;
        handler_->wheelInput({pointer_.first, pointer_.second, wheel.preciseY});
        return true;
    }

    // Finger positions come normalised to the window; a finger that comes
    // down outside the screen does nothing.
    bool finger(const SDL_TouchFingerEvent& finger)
    {
        const std::pair key(finger.touchId, finger.fingerId);
        TouchPhase phase = TouchPhase::moved;
        auto known = fingers_.find(key);
        int pixelsWide = 0, pixelsHigh = 0;
        SDL_GetWindowSizeInPixels(window_, &pixelsWide, &pixelsHigh);
        const auto [x, y] = presenter_->placement().pointAt(static_cast<double>(finger.x) * pixelsWide,
                                                            static_cast<double>(finger.y) * pixelsHigh);
        if (finger.type == SDL_FINGERDOWN) {
            if (known == fingers_.end() && !insideScreen(x, y))
                return false;
            // A finger SDL never lifted keeps its id: the down is not news.
            if (known == fingers_.end())
                known = fingers_.emplace(key, nextFinger_++).first;
            phase = TouchPhase::began;
        } else if (known == fingers_.end()) {
            return false;
        } else if (finger.type == SDL_FINGERUP) {
            phase = TouchPhase::ended;
        }
        const TouchInput input{phase, {{known->second, x, y}}};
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
    ReportLine report_ = nullptr;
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
