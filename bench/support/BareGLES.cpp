/*
 * Sets up drawing without a window: an EGL display, a context on it, and a framebuffer object that
 * takes the place of a window surface. The constructor runs these steps in that order, since each
 * needs the one before, and createContext() settles in desktop_ which names and which frustum call
 * createFramebuffer() looks up. The destructor and a failed constructor both end in release(). GL
 * calls act on whichever context is current, so a caller with several contexts calls makeCurrent()
 * first.
 */
#include "BareGLES.h"

#include <EGL/eglext.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

namespace bench {

namespace {

// eglGetError() reports on the thread's latest EGL call and clears the error, so this has to come
// before another EGL call. EGL_NOT_INITIALIZED, for one, reads 0x3001.
[[noreturn]] void fail(const std::string& what)
{
    char code[16];
    std::snprintf(code, sizeof code, "0x%04x", static_cast<unsigned>(eglGetError()));
    throw std::runtime_error(what + " failed (EGL error " + code + ")");
}

template <class Function>
Function entryPoint(const std::string& name)
{
    auto function = reinterpret_cast<Function>(eglGetProcAddress(name.c_str()));
    if (!function)
        throw std::runtime_error("no entry point " + name);
    return function;
}

}

BareGLES::BareGLES(GLsizei width, GLsizei height) : width_(width), height_(height)
{
    try {
        auto getPlatformDisplay = entryPoint<PFNEGLGETPLATFORMDISPLAYEXTPROC>("eglGetPlatformDisplayEXT");
        display_ = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (display_ == EGL_NO_DISPLAY)
            fail("eglGetPlatformDisplayEXT");
        if (!eglInitialize(display_, nullptr, nullptr))
            fail("eglInitialize");
        const char* chosen = std::getenv("PELORIN_OPENGL");
        const bool desktopAskedFor = chosen && std::string(chosen) == "desktop";
        // OpenGL ES is tried first unless desktop was asked for; the second call runs when the
        // first was skipped or returned false.
        const bool made = (!desktopAskedFor && createContext(false)) || createContext(true);
        if (!made)
            fail("eglCreateContext");
        makeCurrent();
        createFramebuffer();
    } catch (...) {
        // No destructor runs for an object whose constructor throws, so what was made has to be
        // given back here.
        release();
        throw;
    }
}

bool BareGLES::createContext(bool desktop)
{
    // Set before the attempt, so that after a fallback it holds the kind tried last.
    desktop_ = desktop;
    // eglCreateContext makes a context of the API bound here, which is a setting of the calling
    // thread.
    if (!eglBindAPI(desktop ? EGL_OPENGL_API : EGL_OPENGL_ES_API))
        return false;
    // EGL_SURFACE_TYPE defaults to window surfaces; 0 drops that demand, as nothing here draws to
    // an EGL surface.
    const EGLint configAttributes[] = {
        EGL_RENDERABLE_TYPE, desktop ? EGL_OPENGL_BIT : EGL_OPENGL_ES_BIT, EGL_SURFACE_TYPE, 0,
        EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_NONE,
    };
    EGLConfig config = nullptr;
    EGLint configs = 0;
    if (!eglChooseConfig(display_, configAttributes, &config, 1, &configs) || configs < 1)
        return false;
    const EGLint esAttributes[] = {EGL_CONTEXT_CLIENT_VERSION, 1, EGL_NONE};
    const EGLint noAttributes[] = {EGL_NONE};
    context_ = eglCreateContext(display_, config, EGL_NO_CONTEXT, desktop ? noAttributes : esAttributes);
    return context_ != EGL_NO_CONTEXT;
}

BareGLES::~BareGLES()
{
    release();
}

void BareGLES::createFramebuffer()
{
    // "glGenFramebuffers" becomes "glGenFramebuffersOES" on OpenGL ES and stays as it is on
    // desktop. The OES enum values used below equal the core ones, so they serve both.
    const std::string suffix = desktop_ ? "" : "OES";
    genFramebuffers_ = entryPoint<PFNGLGENFRAMEBUFFERSOESPROC>("glGenFramebuffers" + suffix);
    bindFramebuffer_ = entryPoint<PFNGLBINDFRAMEBUFFEROESPROC>("glBindFramebuffer" + suffix);
    deleteFramebuffers_ = entryPoint<PFNGLDELETEFRAMEBUFFERSOESPROC>("glDeleteFramebuffers" + suffix);
    checkFramebufferStatus_ = entryPoint<PFNGLCHECKFRAMEBUFFERSTATUSOESPROC>("glCheckFramebufferStatus" + suffix);
    framebufferRenderbuffer_ = entryPoint<PFNGLFRAMEBUFFERRENDERBUFFEROESPROC>("glFramebufferRenderbuffer" + suffix);
    genRenderbuffers_ = entryPoint<PFNGLGENRENDERBUFFERSOESPROC>("glGenRenderbuffers" + suffix);
    bindRenderbuffer_ = entryPoint<PFNGLBINDRENDERBUFFEROESPROC>("glBindRenderbuffer" + suffix);
    deleteRenderbuffers_ = entryPoint<PFNGLDELETERENDERBUFFERSOESPROC>("glDeleteRenderbuffers" + suffix);
    renderbufferStorage_ = entryPoint<PFNGLRENDERBUFFERSTORAGEOESPROC>("glRenderbufferStorage" + suffix);
    // Just one of the two pointers is set, and frustum() picks its call by that. The desktop
    // function takes doubles, so the two can't share a pointer type.
    if (desktop_)
        frustumd_ = entryPoint<decltype(frustumd_)>("glFrustum");
    else
        frustumf_ = entryPoint<decltype(frustumf_)>("glFrustumf");

    genFramebuffers_(1, &framebuffer_);
    bindFramebuffer_(GL_FRAMEBUFFER_OES, framebuffer_);

    genRenderbuffers_(1, &depthRenderbuffer_);
    bindRenderbuffer_(GL_RENDERBUFFER_OES, depthRenderbuffer_);
    renderbufferStorage_(GL_RENDERBUFFER_OES, GL_DEPTH_COMPONENT16_OES, width_, height_);
    framebufferRenderbuffer_(GL_FRAMEBUFFER_OES, GL_DEPTH_ATTACHMENT_OES, GL_RENDERBUFFER_OES, depthRenderbuffer_);

    genRenderbuffers_(1, &colorRenderbuffer_);
    bindRenderbuffer_(GL_RENDERBUFFER_OES, colorRenderbuffer_);
    renderbufferStorage_(GL_RENDERBUFFER_OES, GL_RGBA8_OES, width_, height_);
    framebufferRenderbuffer_(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_RENDERBUFFER_OES, colorRenderbuffer_);

    // Completeness depends on both attachments, so it is asked once they are in place.
    if (checkFramebufferStatus_(GL_FRAMEBUFFER_OES) != GL_FRAMEBUFFER_COMPLETE_OES)
        throw std::runtime_error("the framebuffer object is not complete");
}

void BareGLES::makeCurrent() const
{
    if (!eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_))
        fail("eglMakeCurrent");
}

void BareGLES::bindFramebuffer() const
{
    bindFramebuffer_(GL_FRAMEBUFFER_OES, framebuffer_);
}

void BareGLES::bindColorRenderbuffer() const
{
    bindRenderbuffer_(GL_RENDERBUFFER_OES, colorRenderbuffer_);
}

void BareGLES::frustum(GLfloat left, GLfloat right, GLfloat bottom, GLfloat top, GLfloat zNear, GLfloat zFar) const
{
    if (frustumd_)
        frustumd_(left, right, bottom, top, zNear, zFar);
    else
        frustumf_(left, right, bottom, top, zNear, zFar);
}

// EGL does not count initialisations: terminating the display ends every
// context on it, whoever made them. A process that shares the display with
// other contexts keeps this object alive until they are gone.
void BareGLES::release()
{
    if (context_ != EGL_NO_CONTEXT &&
        eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_) && deleteFramebuffers_) {
        // These names belong to the context, which has to be current while they are deleted.
        const GLuint renderbuffers[] = {colorRenderbuffer_, depthRenderbuffer_};
        deleteFramebuffers_(1, &framebuffer_);
        deleteRenderbuffers_(2, renderbuffers);
    }
    if (display_ != EGL_NO_DISPLAY) {
        // Unbound first: a context that is still current would only be marked for destruction.
        eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        if (context_ != EGL_NO_CONTEXT)
            eglDestroyContext(display_, context_);
        eglTerminate(display_);
    }
    // With both handles reset, a second call does nothing.
    context_ = EGL_NO_CONTEXT;
    display_ = EGL_NO_DISPLAY;
}

}
