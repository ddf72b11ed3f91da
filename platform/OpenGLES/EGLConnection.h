#pragma once
// Platform-only: the EGL display that every EAGLContext of the process shares.
// It is opened with the first context and closed with the last.

#include <EGL/egl.h>

#include <memory>
#include <string>

namespace eagl {

class EGLConnection {
public:
    // The open connection, or none with the reason in `failure`.
    static std::shared_ptr<EGLConnection> shared(std::string& failure);
    ~EGLConnection();

    EGLDisplay display() const { return display_; }
    // Without EGL_KHR_surfaceless_context, contexts are made current on a
    // 1 x 1 pbuffer of their own.
    bool surfaceless() const { return surfaceless_; }

    EGLConnection(const EGLConnection&) = delete;
    EGLConnection& operator=(const EGLConnection&) = delete;

private:
    EGLConnection() = default;

    EGLDisplay display_ = EGL_NO_DISPLAY;
    bool surfaceless_ = false;
};

// "eglInitialize failed (EGL_NOT_INITIALIZED)"
std::string describeFailure(const char* call);

// Whether a space-separated list of extensions names this one.
bool hasExtension(const char* extensions, const char* name);

}
