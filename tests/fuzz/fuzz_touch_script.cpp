// The touch-script parser on any text: it never fails but with a line number
// and a one-line message, and a script it accepts is one the headless run can
// play: times that never go back, fingers and wheels at finite points, each
// finger down before it moves or lifts.

#include "UIKit/TouchScript.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string_view>

namespace {

void require(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "touch script: %s\n", what);
        std::abort();
    }
}

void checkPlayable(const TouchScript& script)
{
    backend::Nanoseconds previous = 0;
    std::map<std::int64_t, bool> down;
    for (const ScriptEvent& event : script.events) {
        require(event.time >= previous, "an event before the one above it");
        previous = event.time;
        if (event.kind == ScriptEvent::Kind::wheel)
            require(std::isfinite(event.wheel.x) && std::isfinite(event.wheel.y) && std::isfinite(event.wheel.notches),
                    "a wheel at a point or of a turn that is not finite");
        if (event.kind != ScriptEvent::Kind::touch)
            continue;
        require(!event.touches.touches.empty(), "a touch event without a finger");
        for (const backend::TouchPoint& touch : event.touches.touches) {
            require(std::isfinite(touch.x) && std::isfinite(touch.y), "a finger at a point that is not finite");
            const bool wasDown = down[touch.finger];
            require(wasDown == (event.touches.phase != backend::TouchPhase::began),
                    "a finger that moves or lifts without being down, or comes down twice");
            down[touch.finger] = event.touches.phase != backend::TouchPhase::ended;
        }
    }
}

}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    ScriptError error;
    const std::optional<TouchScript> script = TouchScript::parse(text, error);
    if (script) {
        checkPlayable(*script);
    } else {
        require(error.line >= 1, "a refusal without a line");
        require(!error.message.empty(), "a refusal without a message");
        require(error.message.find('\n') == std::string::npos, "a refusal of more than one line");
    }
    return 0;
}
