#pragma once
// The EGL context current on this thread when the guard is made, current
// again when it goes: for work on another context in between. With none
// current before, none is current after, released on the display given.

#include <EGL/egl.h>

namespace backend {

class KeepCurrentEGLContext {
public:
    explicit KeepCurrentEGLContext(EGLDisplay releaseOn = EGL_NO_DISPLAY)
        : display_(eglGetCurrentDisplay()),
          context_(eglGetCurrentContext()),
          draw_(eglGetCurrentSurface(EGL_DRAW)),
          read_(eglGetCurrentSurface(EGL_READ)),
          releaseOn_(releaseOn)
    {
    }
    ~KeepCurrentEGLContext()
    {
        if (context_ != EGL_NO_CONTEXT)
            eglMakeCurrent(display_, draw_, read_, context_);
        else if (releaseOn_ != EGL_NO_DISPLAY)
            eglMakeCurrent(releaseOn_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    }
    KeepCurrentEGLContext(const KeepCurrentEGLContext&) = delete;
    KeepCurrentEGLContext& operator=(const KeepCurrentEGLContext&) = delete;

private:
    EGLDisplay display_;
    EGLContext context_;
    EGLSurface draw_;
    EGLSurface read_;
    EGLDisplay releaseOn_;
};

}
