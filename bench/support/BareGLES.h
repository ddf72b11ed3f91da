#pragma once
// The least that drawing offscreen with Mesa takes: a surfaceless EGL display,
// an OpenGL ES 1.1 context, and one framebuffer object with RGBA8 colour and
// 16-bit depth renderbuffers. The baseline the benchmarks hold the program to.
//
// Where EGL makes no OpenGL ES 1 context, or PELORIN_OPENGL=desktop asks, the
// context is desktop OpenGL's compatibility profile, as the program's is: the
// baseline then takes the same way as the program it is held against.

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
    // glFrustumf, or glFrustum on desktop OpenGL.
    void frustum(GLfloat left, GLfloat right, GLfloat bottom, GLfloat top, GLfloat zNear, GLfloat zFar) const;
    bool onDesktopOpenGL() const { return desktop_; }

private:
    bool createContext(bool desktop);
    void createFramebuffer();
    void release();

    GLsizei width_;
    GLsizei height_;
    EGLDisplay display_ = EGL_NO_DISPLAY;
    EGLContext context_ = EGL_NO_CONTEXT;
    bool desktop_ = false;
    GLuint framebuffer_ = 0;
    GLuint colorRenderbuffer_ = 0;
    GLuint depthRenderbuffer_ = 0;

    // libGLESv1_CM does not export these; they come from eglGetProcAddress,
    // under their core names on desktop OpenGL.
    PFNGLGENFRAMEBUFFERSOESPROC genFramebuffers_ = nullptr;
    PFNGLBINDFRAMEBUFFEROESPROC bindFramebuffer_ = nullptr;
    PFNGLDELETEFRAMEBUFFERSOESPROC deleteFramebuffers_ = nullptr;
    PFNGLCHECKFRAMEBUFFERSTATUSOESPROC checkFramebufferStatus_ = nullptr;
    PFNGLFRAMEBUFFERRENDERBUFFEROESPROC framebufferRenderbuffer_ = nullptr;
    PFNGLGENRENDERBUFFERSOESPROC genRenderbuffers_ = nullptr;
    PFNGLBINDRENDERBUFFEROESPROC bindRenderbuffer_ = nullptr;
    PFNGLDELETERENDERBUFFERSOESPROC deleteRenderbuffers_ = nullptr;
    PFNGLRENDERBUFFERSTORAGEOESPROC renderbufferStorage_ = nullptr;
    void(GL_APIENTRY* frustumf_)(GLfloat, GLfloat, GLfloat, GLfloat, GLfloat, GLfloat) = nullptr;
    void(GL_APIENTRY* frustumd_)(double, double, double, double, double, double) = nullptr;
};

}
