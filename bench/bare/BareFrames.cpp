// The floor for a run of the program: EGL, an OpenGL ES 1.1 context and a
// 320 x 480 framebuffer object, then that many frames of a cube drawn and
// read back as the application's are, and out.
//   bench_bare_frames [--frames 1]

#include "BareFrameLoop.h"
#include "CommandLine.h"
#include "GeneratedCube.h"

#include <cstdio>
#include <exception>
#include <stdexcept>

int main(int argc, char* argv[])
{
    try {
        const bench::CommandLine options(argc, argv, {"frames"});
        const long frames = options.integer("frames", 1);
        if (frames < 1)
            throw std::invalid_argument("--frames takes 1 or more");
        const bench::CubeTables cube = bench::generatedCube();
        bench::BareFrameLoop loop(320, 480, cube.vertices.data(), cube.elements.data());
        for (long i = 0; i < frames; ++i)
            loop.frame();
        // The frame was really drawn: the cube is in the middle, and lit.
        const std::size_t middle = (240 * 320 + 160) * 4;
        if (glGetError() != GL_NO_ERROR || loop.pixels()[middle] != 0xFF) {
            std::fprintf(stderr, "bench_bare_frames: the cube did not read back\n");
            return 1;
        }
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "bench_bare_frames: %s\n", failure.what());
        return 1;
    }
    return 0;
}
