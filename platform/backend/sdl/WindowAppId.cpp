#include "backend/sdl/WindowAppId.h"

#if __has_include("WindowAppIds.inc")
#include "WindowAppIds.inc"
#define PELORIN_WINDOW_APP_IDS 1
#endif

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace backend {

void announceWindowAppId()
{
#ifdef PELORIN_WINDOW_APP_IDS
    // The executable itself: bin/ holds links to it under the same name, but
    // a link of another name would name no entry.
    std::error_code error;
    const std::string program = std::filesystem::read_symlink("/proc/self/exe", error).filename().string();
    if (error)
        return;
    for (const ProgramAppId& known : programAppIds) {
        if (program != known.program)
            continue;
        setenv("SDL_VIDEO_WAYLAND_WMCLASS", known.appId, 0);
        setenv("SDL_VIDEO_X11_WMCLASS", known.appId, 0);
        return;
    }
#endif
}

}
