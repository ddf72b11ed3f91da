#include "OpenGLES/EntryPoints.h"

#include "OpenGLES/EGLConnection.h"

#include <EGL/egl.h>

#include <cstdlib>

namespace eagl {

namespace {

template <class Function>
bool lookUp(Function& function, const std::string& name, std::string& failure)
{
    function = reinterpret_cast<Function>(eglGetProcAddress(name.c_str()));
    if (!function && failure.empty())
        failure = "the driver has no " + name;
    return function != nullptr;
}

// Framebuffer objects are core in OpenGL ES 2 and in desktop OpenGL from 3.0
// on, an extension before it; OpenGL ES 1 has them only as an extension.
bool hasFramebufferObjects(ServingGL serving)
{
    const auto* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    switch (serving) {
    case ServingGL::openGLES1: return hasExtension(extensions, "GL_OES_framebuffer_object");
    case ServingGL::openGLES2: return true;
    case ServingGL::desktopCompatibility: break;
    }
    const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    return (version && std::atoi(version) >= 3) || hasExtension(extensions, "GL_ARB_framebuffer_object");
}

}

std::optional<EntryPoints> EntryPoints::resolve(ServingGL serving, std::string& failure)
{
    if (!hasFramebufferObjects(serving)) {
        failure = serving == ServingGL::openGLES1 ? "the driver lacks GL_OES_framebuffer_object"
                                                  : "the driver lacks framebuffer objects";
        return std::nullopt;
    }
    const std::string suffix = serving == ServingGL::openGLES1 ? "OES" : "";
    EntryPoints points;
    bool found = true;
#define EAGL_LOOK_UP(ReturnType, name, Parameters, Arguments) \
    found = lookUp(points.name, "gl" #name + suffix, failure) && found;
    EAGL_FRAMEBUFFER_ENTRY_POINTS(EAGL_LOOK_UP)
#undef EAGL_LOOK_UP
    // OpenGL ES 2 has no matrices to set.
    if (serving == ServingGL::openGLES1)
        found = lookUp(points.frustumf, "glFrustumf", failure) && found;
    else if (serving == ServingGL::desktopCompatibility)
        found = lookUp(points.frustum, "glFrustum", failure) && found;
    if (!found)
        return std::nullopt;
    return points;
}

}

// The entry points under their OpenGL ES names, for the context current on
// the calling thread. Without one they do nothing, as OpenGL calls do.
#define EAGL_EXPORTED_ENTRY_POINT(ReturnType, name, Parameters, Arguments) \
    GL_API ReturnType GL_APIENTRY gl##name##OES Parameters                 \
    {                                                                      \
        const eagl::EntryPoints* points = eagl::currentEntryPoints();      \
        if (!points)                                                       \
            return ReturnType();                                           \
        return points->name Arguments;                                     \
    }

extern "C" {
EAGL_FRAMEBUFFER_ENTRY_POINTS(EAGL_EXPORTED_ENTRY_POINT)

GL_API void GL_APIENTRY glFrustumf(GLfloat left, GLfloat right, GLfloat bottom, GLfloat top, GLfloat zNear,
                                   GLfloat zFar)
{
    const eagl::EntryPoints* points = eagl::currentEntryPoints();
    if (!points)
        return;
    // Widened to double on desktop OpenGL, each exactly: the matrix is the same.
    if (points->frustumf)
        points->frustumf(left, right, bottom, top, zNear, zFar);
    else if (points->frustum)
        points->frustum(left, right, bottom, top, zNear, zFar);
}
}
