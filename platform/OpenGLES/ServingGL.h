#pragma once
// Platform-only: which OpenGL serves an OpenGL ES 1.1 context. EGL gives ES 1
// contexts on some drivers only (Mesa 25 refuses them); desktop OpenGL's
// compatibility profile has the same fixed-function pipeline everywhere, so
// it serves the same calls, with a few entry points of its own (EntryPoints.h).

#include <string>
#include <vector>

class EAGLContext;

namespace eagl {

enum class ServingGL {
    openGLES1,              // EGL's own OpenGL ES 1 context
    openGLES2,              // EGL's own OpenGL ES 2 context, for OpenGL ES 2.0
    desktopCompatibility,   // desktop OpenGL, compatibility profile, for OpenGL ES 1.1
};

// The environment variable that, set to "desktop", skips OpenGL ES 1 and
// goes straight to desktop OpenGL: both ways can then be tried on a driver
// that has both.
inline constexpr const char* servingGLVariable = "PELORIN_OPENGL";

// The ways to try for OpenGL ES 1.1 (`esVersion` 1), in order: OpenGL ES 1
// first, then desktop OpenGL; for OpenGL ES 2.0, OpenGL ES 2 alone. None,
// with the reason in `failure`, when the variable holds something else.
std::vector<ServingGL> servingGLToTry(int esVersion, std::string& failure);

// What serves a context that was made.
ServingGL servingGLOf(const EAGLContext& context);

// "desktop OpenGL" and the like, for a reason that says which way failed.
const char* describe(ServingGL serving);

}
