/*
 * Opens the EGL display when first asked and shares it among its holders. Once the last holder
 * lets go the display is terminated, and a later request opens it anew. The helpers turn EGL
 * errors into text and look up extension names.
 */
#include "OpenGLES/EGLConnection.h"

#include <EGL/eglext.h>

#include <cstring>

namespace eagl {

namespace {

const char* errorName(EGLint error)
{
    switch (error) {
    case EGL_SUCCESS: return "EGL_SUCCESS";
    case EGL_NOT_INITIALIZED: return "EGL_NOT_INITIALIZED";
    case EGL_BAD_ACCESS: return "EGL_BAD_ACCESS";
    case EGL_BAD_ALLOC: return "EGL_BAD_ALLOC";
    case EGL_BAD_ATTRIBUTE: return "EGL_BAD_ATTRIBUTE";
    case EGL_BAD_CONFIG: return "EGL_BAD_CONFIG";
    case EGL_BAD_CONTEXT: return "EGL_BAD_CONTEXT";
    case EGL_BAD_CURRENT_SURFACE: return "EGL_BAD_CURRENT_SURFACE";
    case EGL_BAD_DISPLAY: return "EGL_BAD_DISPLAY";
    case EGL_BAD_MATCH: return "EGL_BAD_MATCH";
    case EGL_BAD_NATIVE_PIXMAP: return "EGL_BAD_NATIVE_PIXMAP";
    case EGL_BAD_NATIVE_WINDOW: return "EGL_BAD_NATIVE_WINDOW";
    case EGL_BAD_PARAMETER: return "EGL_BAD_PARAMETER";
    case EGL_BAD_SURFACE: return "EGL_BAD_SURFACE";
    case EGL_CONTEXT_LOST: return "EGL_CONTEXT_LOST";
    default: return "unknown EGL error";
    }
}

EGLDisplay openDisplay()
{
    // A surfaceless display needs no window system: the same with or without X.
    const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    // The list is null where EGL has no client extensions, which hasExtension treats as empty.
    if (hasExtension(clientExtensions, "EGL_MESA_platform_surfaceless")) {
        auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
            eglGetProcAddress("eglGetPlatformDisplayEXT"));
        if (getPlatformDisplay) {
            EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
            if (display != EGL_NO_DISPLAY)
                return display;
        }
    }
    // Reached when the extension, its function or its display is missing.
    return eglGetDisplay(EGL_DEFAULT_DISPLAY);
}

}

bool hasExtension(const char* extensions, const char* name)
{
    if (!extensions)
        return false;
    const std::size_t length = std::strlen(name);
    // Only whole names count: a search for "GL_ARB_sync" passes over "GL_ARB_sync_extra" and goes
    // on. The start is tested first so that at[-1] never reads before the list.
    for (const char* at = std::strstr(extensions, name); at; at = std::strstr(at + 1, name))
        if ((at == extensions || at[-1] == ' ') && (at[length] == ' ' || at[length] == '\0'))
            return true;
    return false;
}

std::string describeFailure(const char* call)
{
    // eglGetError also resets the code, so it can be asked just once for each failure.
    return std::string(call) + " failed (" + errorName(eglGetError()) + ")";
}

std::shared_ptr<EGLConnection> EGLConnection::shared(std::string& failure)
{
    // A weak pointer finds the open connection without keeping it open itself.
    static std::weak_ptr<EGLConnection> open;
    if (auto connection = open.lock())
        return connection;

    EGLDisplay display = openDisplay();
    if (display == EGL_NO_DISPLAY) {
        failure = describeFailure("eglGetDisplay");
        return nullptr;
    }
    EGLint major = 0;
    EGLint minor = 0;
    if (!eglInitialize(display, &major, &minor)) {
        failure = describeFailure("eglInitialize");
        return nullptr;
    }
    // Built only after eglInitialize succeeds, because the destructor terminates the display.
    std::shared_ptr<EGLConnection> connection(new EGLConnection());
    connection->display_ = display;
    connection->surfaceless_ =
        hasExtension(eglQueryString(display, EGL_EXTENSIONS), "EGL_KHR_surfaceless_context");
    open = connection;
    return connection;
}

EGLConnection::~EGLConnection()
{
    // eglTerminate leaves a current context alive until it is released, so this thread lets go
    // first.
    eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglTerminate(display_);
}

}
