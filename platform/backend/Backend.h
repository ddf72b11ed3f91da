#pragma once
// The one seam between the platform and the host: a window or none, the input
// that arrives there, the clock it runs on, and the screen it shows. It knows
// nothing of the frameworks above it: what a touch script means beyond its
// touches (a capture, a tap in the photo picker) is read above the seam.
//
// The contract, in one place:
// - Who: UIApplicationMain opens one backend (a window, or headless) and puts
//   it in use with a BackendScope for the run; the run (UIApplicationRun) is
//   its one EventHandler, set before the run loop starts and cleared after it
//   ends. Screen observers (ScreenObserver.h) are told by the run, not by the
//   backend.
// - Thread: everything here is called on the main thread, and the backend
//   calls the handler only from within waitForEvents and handArrivedInput,
//   except wake(), which any thread may call, and current(), which any
//   thread may read.
// - Order, on each turn of the main run loop (NSRunLoop): due timers fire,
//   blocks handed over from workers run, the display pass lays out and, for a
//   host that wantsEveryScreen() (or while a screen observer is there), draws,
//   composes and present()s the screen when it changed; then the run loop
//   waits in waitForEvents until the next timer is due, while the backend
//   hands over what arrives. Work that would hold input back a while hands
//   over what has arrived first (handArrivedInput). Quit and failure only
//   ask: the run loop ends after the handler's call returns.
// - Time: the backend's clock() is the run's: monotonic in a window, virtual
//   headless, where nothing moves it but waitForEvents, which the run loop
//   does not call while awaited work is outstanding (NSRunLoop.h, "Awaited
//   work").

#include "backend/Clock.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace backend {

enum class TouchPhase { began, moved, ended, cancelled };

// A finger, in points of the window; the id is stable while the finger is down.
// A touchscreen's fingers have positive ids, the mouse's -1 and -2 (see
// sdl/MouseFingers.h); ids below those are the platform's own.
struct TouchPoint {
    std::int64_t finger = 0;
    float x = 0;
    float y = 0;
};

// Fingers that changed together in one phase.
struct TouchInput {
    TouchPhase phase = TouchPhase::began;
    std::vector<TouchPoint> touches;
};

// A turn of the mouse wheel with the pointer at a point of the window: in
// notches, positive when the wheel turns away from the user (scrolling up),
// negative toward; smooth wheels and touchpads give fractions of a notch.
struct WheelInput {
    float x = 0;
    float y = 0;
    float notches = 0;
};

// A key pressed (or repeating while held): the key as a USB HID usage (0x29
// Escape, 0x28 Return, 0x50 the left arrow, ...), the same key whatever the
// keyboard's layout, and the modifier keys held with it.
struct KeyInput {
    std::uint32_t usage = 0;
    bool shift = false;
    bool control = false;
    bool alt = false;
};

// The composed screen: 32-bit pixels, premultiplied alpha in the top byte, then
// red, green, blue (cairo's ARGB32); row 0 is the top row.
struct ScreenImage {
    const std::uint32_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    int stride = 0;   // in bytes
};

// What the platform does with what the host delivers.
class EventHandler {
public:
    virtual ~EventHandler() = default;
    virtual void touchInput(const TouchInput& input) = 0;
    // What the wheel does is the platform's choice: a view under the pointer
    // may scroll, or the turn may become touches.
    virtual void wheelInput(const WheelInput& input) = 0;
    virtual void keyInput(const KeyInput& /*input*/) {}
    // The window became hidden (minimised, unmapped, wholly covered, or the
    // compositor stopped asking for frames), or shown again: while hidden,
    // nobody sees what is presented.
    virtual void screenVisibilityChanged(bool /*visible*/) {}
    // The user closed the window (or pressed Ctrl+Q or Ctrl+W), the process
    // was asked to end (SIGINT, SIGTERM), or what a headless run plays is over.
    virtual void quitRequested() = 0;
    // The host can go on no more (the window was destroyed under the
    // program): the run ends in order, and the program says why and fails.
    virtual void hostFailed(const std::string& reason) = 0;
    // Files the user dropped onto the window, in the order dropped.
    virtual void filesDropped(const std::vector<std::string>& /*paths*/) {}
    // True while the platform waits for work it started (a photo being
    // opened, say): a headless run delivers nothing more of the moment until
    // it is in (see NSRunLoop.h, "Awaited work").
    virtual bool awaitingWork() const { return false; }
};

class Backend {
public:
    virtual ~Backend() = default;

    virtual Clock& clock() = 0;
    virtual void setEventHandler(EventHandler* handler) = 0;
    // Hands the input that arrives to the handler until the deadline, returning
    // early once something was handed over. No deadline: until input arrives.
    virtual void waitForEvents(std::optional<Nanoseconds> deadline) = 0;
    // Hands the input that has arrived by now to the handler, without
    // waiting for more and without moving the clock: what a host has
    // pending, or, headless, what is due by now and was held back while work
    // was awaited (NSRunLoop.h, "Awaited work"). The run loop's own work
    // calls it (NSRunLoop::handArrivedInput), between its turns' steps.
    virtual void handArrivedInput() {}
    // Whether the host looks at every screen: a window shows each one. A host
    // that does not gets a screen composed only when a capture asks for one,
    // and the views are drawn only then.
    virtual bool wantsEveryScreen() const = 0;
    // Pixels per point of the screen the host shows: the screen is composed
    // at the points' size times this (rounded to whole pixels), and drawn at
    // it. The display pass asks before each screen; 1 headless.
    virtual double screenScale() const { return 1; }
    // Shows the composed screen (or keeps it, where there is no window).
    virtual void present(const ScreenImage& screen) = 0;
    // Any thread: makes a waitForEvents under way, or the next one, return
    // soon, because the run loop has work handed to it.
    virtual void wake() {}
};

// The backend in use, or none (then the run loop only sleeps on the clock).
Backend* current();

// Puts a backend and its clock in use for the scope's lifetime.
class BackendScope {
public:
    explicit BackendScope(Backend& backend);
    ~BackendScope();
    BackendScope(const BackendScope&) = delete;
    BackendScope& operator=(const BackendScope&) = delete;

private:
    Backend* previous_;
    ClockScope clock_;
};

}
