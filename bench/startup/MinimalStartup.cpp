// The floor for starting up: EGL, an OpenGL ES 1.1 context and a 320 x 480
// framebuffer object, one cleared frame read back, and out.

#include "BareGLES.h"

#include <cstdint>
#include <cstdio>
#include <exception>
#include <vector>

int main()
{
    try {
        bench::BareGLES gles(320, 480);
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        std::vector<std::uint8_t> pixels(static_cast<std::size_t>(gles.width()) * gles.height() * 4);
        glReadPixels(0, 0, gles.width(), gles.height(), GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        if (glGetError() != GL_NO_ERROR || pixels[3] != 0xFF) {
            std::fprintf(stderr, "the cleared frame did not read back\n");
            return 1;
        }
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "%s\n", failure.what());
        return 1;
    }
    return 0;
}
