#pragma once
// The least that drawing offscreen with Mesa takes: a surfaceless EGL display,
// an OpenGL ES 1.1 context, and one framebuffer object with RGBA8 colour and
// 16-bit depth renderbuffers. The baseline the benchmarks hold the program to.

#include <EGL/egl.h>
#include <GLES/gl.h>
#include <GLES/glext.h>

namespace bench {

class BareGLES {
public:
    // Leaves the context current with the framebuffer object bound; throws
    // std::runtime_error when any step fails.
    BareGLES(GLsizei width, GLsizei height);
    ~BareGLES();
    BareGLES(const BareGLES&) = delete;
    BareGLES& operator=(const BareGLES&) = delete;

    GLsizei width() const { return width_; }
    GLsizei height() const { return height_; }

    void makeCurrent() const;
    void bindFramebuffer() const;
    void bindColorRenderbuffer() const;

private:
    void createFramebuffer();
    void release();

    GLsizei width_;
    GLsizei height_;
    EGLDisplay display_ = EGL_NO_DISPLAY;
    EGLContext context_ = EGL_NO_CONTEXT;
    GLuint framebuffer_ = 0;
    GLuint colorRenderbuffer_ = 0;
    GLuint depthRenderbuffer_ = 0;

    // libGLESv1_CM does not export these; they come from eglGetProcAddress.
    PFNGLGENFRAMEBUFFERSOESPROC genFramebuffers_ = nullptr;
    PFNGLBINDFRAMEBUFFEROESPROC bindFramebuffer_ = nullptr;
    PFNGLDELETEFRAMEBUFFERSOESPROC deleteFramebuffers_ = nullptr;
    PFNGLCHECKFRAMEBUFFERSTATUSOESPROC checkFramebufferStatus_ = nullptr;
    PFNGLFRAMEBUFFERRENDERBUFFEROESPROC framebufferRenderbuffer_ = nullptr;
    PFNGLGENRENDERBUFFERSOESPROC genRenderbuffers_ = nullptr;
    PFNGLBINDRENDERBUFFEROESPROC bindRenderbuffer_ = nullptr;
    PFNGLDELETERENDERBUFFERSOESPROC deleteRenderbuffers_ = nullptr;
    PFNGLRENDERBUFFERSTORAGEOESPROC renderbufferStorage_ = nullptr;
};

}
