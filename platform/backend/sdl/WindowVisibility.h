#pragma once
// Whether anybody can see the window. X11 says so: the window is unmapped or
// mapped, minimised or restored, wholly covered or not (VisibilityNotify). A
// Wayland compositor says nothing of minimising, but stops answering frame
// callbacks for a surface it does not show: a frame it has not answered
// within half a second means hidden, and its answer, when it comes, shown.

#include "backend/Clock.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <functional>
#include <optional>

struct wl_callback;
struct wl_surface;

namespace backend {

class WindowVisibility {
public:
    // `wake` is called when the compositor's answer comes while the run
    // waits for events.
    WindowVisibility(SDL_Window* window, std::function<void()> wake);
    ~WindowVisibility();
    WindowVisibility(const WindowVisibility&) = delete;
    WindowVisibility& operator=(const WindowVisibility&) = delete;

    // Right before a frame is shown: on Wayland, asks for the compositor's
    // answer to it, unless one is still awaited.
    void presenting(Nanoseconds now);
    void windowEvent(const SDL_WindowEvent& event);
    void systemEvent(const SDL_SysWMmsg& message);
    // The visibility now, when it changed since the last call.
    std::optional<bool> changed(Nanoseconds now);

private:
    static void frameDone(void* data, wl_callback* callback, std::uint32_t time);

    std::function<void()> wake_;
    wl_surface* surface_ = nullptr;   // on Wayland
    wl_callback* awaited_ = nullptr;  // the frame callback not yet answered
    Nanoseconds awaitedSince_ = 0;
    bool answered_ = false;           // the compositor has answered a frame
    bool visible_ = true;
    bool reported_ = true;
};

}
