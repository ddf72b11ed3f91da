/*
 * Judges whether the window can be seen from two sources. Window events and X11 visibility notices
 * set the state directly, while on Wayland the state also follows how long a requested frame
 * callback stays unanswered. Changes gather in one flag, which the run polls through changed(),
 * and a late Wayland answer also wakes the run so that it polls again.
 */
#include "backend/sdl/WindowVisibility.h"

#include <X11/Xlib.h>
#include <wayland-client.h>

namespace backend {

namespace {

constexpr Nanoseconds unansweredFrame = 500'000'000;

}

WindowVisibility::WindowVisibility(SDL_Window* window, std::function<void()> wake) : wake_(std::move(wake))
{
    SDL_SysWMinfo info;
    // SDL reads this version to learn which layout of the struct the caller was built with, so it
    // must be set before the query.
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info))
        return;
    if (info.subsystem == SDL_SYSWM_WAYLAND) {
        surface_ = info.info.wl.surface;
    } else if (info.subsystem == SDL_SYSWM_X11) {
        // Being wholly covered is told only to a window that asks.
        XWindowAttributes attributes;
        if (XGetWindowAttributes(info.info.x11.display, info.info.x11.window, &attributes)) {
            // XSelectInput replaces this client's whole mask, so the events already selected are
            // kept by or-ing them in.
            XSelectInput(info.info.x11.display, info.info.x11.window,
                         attributes.your_event_mask | VisibilityChangeMask);
            SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
        }
    }
}

WindowVisibility::~WindowVisibility()
{
    // A destroyed callback no longer fires, so frameDone() cannot reach this object after its end.
    if (awaited_)
        wl_callback_destroy(awaited_);
}

void WindowVisibility::frameDone(void* data, wl_callback* callback, std::uint32_t)
{
    auto* visibility = static_cast<WindowVisibility*>(data);
    wl_callback_destroy(callback);
    visibility->awaited_ = nullptr;
    visibility->answered_ = true;
    if (!visibility->visible_) {
        visibility->visible_ = true;
        visibility->wake_();
    }
}

void WindowVisibility::presenting(Nanoseconds now)
{
    // While one answer is outstanding no other is requested, so awaitedSince_ keeps the time of
    // the oldest unanswered frame and further frames don't restart the wait.
    if (!surface_ || awaited_)
        return;
    awaited_ = wl_surface_frame(surface_);
    if (!awaited_)
        return;
    static const wl_callback_listener listener = {&WindowVisibility::frameDone};
    wl_callback_add_listener(awaited_, &listener, this);
    awaitedSince_ = now;
}

void WindowVisibility::windowEvent(const SDL_WindowEvent& event)
{
    switch (event.event) {
    case SDL_WINDOWEVENT_HIDDEN:
    case SDL_WINDOWEVENT_MINIMIZED:
        visible_ = false;
        break;
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_MAXIMIZED:
        visible_ = true;
        break;
    default:
        break;
    }
}

void WindowVisibility::systemEvent(const SDL_SysWMmsg& message)
{
    if (message.subsystem != SDL_SYSWM_X11 || message.msg.x11.event.type != VisibilityNotify)
        return;
    visible_ = message.msg.x11.event.xvisibility.state != VisibilityFullyObscured;
}

std::optional<bool> WindowVisibility::changed(Nanoseconds now)
{
    // Only a compositor known to answer is taken at its silence: a window
    // not yet mapped gets no answers either.
    if (visible_ && answered_ && awaited_ && now - awaitedSince_ > unansweredFrame)
        visible_ = false;
    if (visible_ == reported_)
        return std::nullopt;
    reported_ = visible_;
    return visible_;
}

}
