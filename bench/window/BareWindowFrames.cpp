// The floor for frames in a window: an SDL window of that many pixels, the
// cube drawn offscreen at that size and read back as the application's is
// (support/BareFrameLoop), and each frame shown as the program shows its
// screen: SDL's OpenGL ES 2 renderer over EGL, a streaming texture updated
// and copied, then presented; paced at 60 frames a second, as the
// application's timer is. Counts the frames shown each second and the CPU of
// the whole process. Needs a display:
//   xvfb-run -a -s "-screen 0 1280x1024x24" bench_bare_window [--seconds 10] [--width 320 --height 480]

#include "BareFrameLoop.h"
#include "CPUTime.h"
#include "CommandLine.h"
#include "GeneratedCube.h"

#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <stdexcept>
#include <string>

namespace {

constexpr Uint64 framePeriodNanoseconds = 1'000'000'000 / 60;

std::runtime_error sdlFailure(const char* what)
{
    return std::runtime_error(std::string(what) + ": " + SDL_GetError());
}

Uint64 nowNanoseconds()
{
    return static_cast<Uint64>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

}

int main(int argc, char* argv[])
{
    try {
        const bench::CommandLine options(argc, argv, {"seconds", "width", "height"});
        const double seconds = options.number("seconds", 10);
        const int width = static_cast<int>(options.integer("width", 320));
        const int height = static_cast<int>(options.integer("height", 480));
        // As the program's window module sets them (backend/sdl/ScreenPresenter.cpp).
        SDL_SetHint(SDL_HINT_RENDER_DRIVER, "opengles2");
        SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, "1");
        SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
        setenv("LP_NUM_THREADS", "0", 0);
        if (SDL_Init(SDL_INIT_VIDEO) != 0)
            throw sdlFailure("SDL_Init");
        SDL_Window* window = SDL_CreateWindow("Bare frames", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                                              height, SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI);
        if (!window)
            throw sdlFailure("SDL_CreateWindow");
        SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
        if (!renderer)
            throw sdlFailure("SDL_CreateRenderer");
        // Bytes red, green, blue, alpha, as read back.
        SDL_Texture* texture =
            SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STREAMING, width, height);
        if (!texture)
            throw sdlFailure("SDL_CreateTexture");
        const bench::CubeTables cube = bench::generatedCube();
        bench::BareFrameLoop loop(width, height, cube.vertices.data(), cube.elements.data());

        long shown = 0;
        long shownBefore = 0;
        double cpuBefore = 0;
        Uint64 start = 0;
        const Uint64 settled = nowNanoseconds() + 1'000'000'000ull;   // the window up, the first frames past
        Uint64 next = nowNanoseconds();
        const auto end = settled + static_cast<Uint64>(seconds * 1e9);
        for (;;) {
            SDL_Event event;
            while (SDL_PollEvent(&event)) {
            }
            Uint64 now = nowNanoseconds();
            if (!start && now >= settled) {
                start = now;
                shownBefore = shown;
                cpuBefore = bench::processCPUSeconds();
            }
            if (now >= end)
                break;
            if (now < next) {
                SDL_Delay(static_cast<Uint32>((next - now) / 1'000'000));
                continue;
            }
            next += framePeriodNanoseconds;
            if (next < now)
                next = now + framePeriodNanoseconds;   // missed: skip, as a repeating timer does
            loop.makeCurrent();
            loop.frame();
            // SDL's own context current again before it draws.
            SDL_GL_MakeCurrent(window, nullptr);
            SDL_UpdateTexture(texture, nullptr, loop.pixels().data(), width * 4);
            SDL_RenderClear(renderer);
            // OpenGL reads the bottom row first.
            SDL_RenderCopyEx(renderer, texture, nullptr, nullptr, 0, nullptr, SDL_FLIP_VERTICAL);
            SDL_RenderPresent(renderer);
            ++shown;
        }
        const double wall = static_cast<double>(nowNanoseconds() - start) / 1e9;
        const double framesPerSecond = static_cast<double>(shown - shownBefore) / wall;
        const double cores = (bench::processCPUSeconds() - cpuBefore) / wall;
        std::printf("bare frames in a window of %d x %d pixels, %.1f s: %.1f frames shown a second; %.3f cores of "
                    "CPU\n",
                    width, height, wall, framesPerSecond, cores);
        SDL_DestroyTexture(texture);
        SDL_DestroyRenderer(renderer);
        SDL_DestroyWindow(window);
        SDL_Quit();
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "bench_bare_window: %s\n", failure.what());
        return 1;
    }
    return 0;
}
