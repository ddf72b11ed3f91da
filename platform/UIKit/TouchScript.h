#pragma once
// Platform-only: a touch script, what a headless run plays, one event a line.
//
//   <time> down <id> <x> <y> [<id> <x> <y> ...]   fingers come down together
//   <time> move <id> <x> <y> [...]                fingers move together
//   <time> up <id> <x> <y> [...]                  fingers lift together
//   <time> wheel <x> <y> <notches>                the mouse wheel turns there
//   <time> capture <file.png>                     the screen as a PNG file
//   <time> record start <file.webp|file.png>      record the screen from now on
//   <time> record stop                            end that recording
//   <time> pick <file>                            the photo picker's photo is tapped
//   <time> cancel                                 the photo picker's Cancel is tapped
//   <time> quit                                   the end of the run
//
// Times are seconds since launch and never go back; an id is any word that
// names a finger while it is down; x and y are points of the window. '#'
// starts a comment. A photo to pick is a path inside the photo library's
// folder, or absolute; it must exist.

#include "backend/Backend.h"
#include "backend/Clock.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct ScriptEvent {
    enum class Kind { touch, wheel, capture, recordStart, recordStop, pick, cancel, quit };
    Kind kind = Kind::touch;
    backend::Nanoseconds time = 0;   // since launch
    backend::TouchInput touches;     // touch
    backend::WheelInput wheel;       // wheel
    std::string path;                // capture, recordStart; pick: the photo, absolute or from the working folder
    std::size_t line = 0;            // in the script
};

struct ScriptError {
    std::size_t line = 0;
    std::string message;
};

struct TouchScript {
    std::vector<ScriptEvent> events;
    std::string path;   // the file it came from, if any

    // The script, or none with the first thing wrong in `error`. Photos to
    // pick are found from the photo folder.
    static std::optional<TouchScript> parse(std::string_view text, ScriptError& error,
                                            const std::string& photoFolder = {});
    // The script in a file, or none with "FILE:LINE: what is wrong" (or
    // "FILE: why it cannot be read") in `failure`.
    static std::optional<TouchScript> read(const std::string& path, std::string& failure,
                                           const std::string& photoFolder = {});
    // "FILE:LINE" of the event, for what goes wrong when it is played.
    std::string where(const ScriptEvent& event) const;
};
