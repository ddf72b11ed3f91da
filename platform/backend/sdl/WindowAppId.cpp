#include "backend/sdl/WindowAppId.h"

#if __has_include("WindowAppIds.inc")
#include "WindowAppIds.inc"
#define PELORIN_WINDOW_APP_IDS 1
#endif

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace backend {

namespace {

#ifdef PELORIN_WINDOW_APP_IDS
// The running program's menu entry, or none.
const ProgramAppId* programEntry()
{
    // The executable itself: bin/ holds links to it under the same name, but
    // a link of another name would name no entry.
    std::error_code error;
    const std::string program = std::filesystem::read_symlink("/proc/self/exe", error).filename().string();
    if (error)
        return nullptr;
    for (const ProgramAppId& known : programAppIds)
        if (program == known.program)
            return &known;
    return nullptr;
}
#endif

}

void announceWindowAppId()
{
#ifdef PELORIN_WINDOW_APP_IDS
    if (const ProgramAppId* entry = programEntry()) {
        setenv("SDL_VIDEO_WAYLAND_WMCLASS", entry->appId, 0);
        setenv("SDL_VIDEO_X11_WMCLASS", entry->appId, 0);
    }
#endif
}

std::string windowTitle(const std::string& asked)
{
#ifdef PELORIN_WINDOW_APP_IDS
    if (const ProgramAppId* entry = programEntry())
        return entry->name;
#endif
    return asked;
}

}
