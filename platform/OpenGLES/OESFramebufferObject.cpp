// The entry points of OES_framebuffer_object, under their own names. The GLES 1
// library does not export them: each is looked up through EGL on its first call.

#include <EGL/egl.h>
#include <GLES/gl.h>
#include <GLES/glext.h>

#include <cstdio>
#include <cstdlib>

namespace {

// Gives the address of the entry point called `name`, cast to `Function`. The cast checks nothing,
// so the caller has to pass the signature that belongs to the name. It does not return null: a
// failed lookup ends the process.
template <class Function>
Function resolve(const char* name)
{
    auto function = reinterpret_cast<Function>(eglGetProcAddress(name));
    // The wrappers below call the pointer unconditionally and have no way to report a missing
    // function, so the name goes to stderr before the abort.
    if (!function) {
        std::fprintf(stderr, "OpenGL ES entry point %s is not available\n", name);
        std::abort();
    }
    return function;
}

}

// `Parameters` and `Arguments` bring their own parentheses, which keeps their commas from
// splitting the macro's arguments. `#name` makes the looked-up string from the defined name, so
// the two cannot differ. The local static is set once, even when several threads make the first
// call together.
#define OES_ENTRY_POINT(ReturnType, name, Parameters, Arguments)                      \
    GL_API ReturnType GL_APIENTRY name Parameters                                      \
    {                                                                                  \
        static const auto function = resolve<ReturnType(GL_APIENTRY*) Parameters>(#name); \
        return function Arguments;                                                     \
    }

extern "C" {
// C linkage keeps these names unmangled, as callers of a C API expect. This first line becomes a
// function that looks up "glIsRenderbufferOES" once and returns `function(renderbuffer)`.
OES_ENTRY_POINT(GLboolean, glIsRenderbufferOES, (GLuint renderbuffer), (renderbuffer))
OES_ENTRY_POINT(void, glBindRenderbufferOES, (GLenum target, GLuint renderbuffer), (target, renderbuffer))
OES_ENTRY_POINT(void, glDeleteRenderbuffersOES, (GLsizei n, const GLuint* renderbuffers), (n, renderbuffers))
OES_ENTRY_POINT(void, glGenRenderbuffersOES, (GLsizei n, GLuint* renderbuffers), (n, renderbuffers))
OES_ENTRY_POINT(void, glRenderbufferStorageOES,
                (GLenum target, GLenum internalformat, GLsizei width, GLsizei height),
                (target, internalformat, width, height))
OES_ENTRY_POINT(void, glGetRenderbufferParameterivOES, (GLenum target, GLenum pname, GLint* params),
                (target, pname, params))
OES_ENTRY_POINT(GLboolean, glIsFramebufferOES, (GLuint framebuffer), (framebuffer))
OES_ENTRY_POINT(void, glBindFramebufferOES, (GLenum target, GLuint framebuffer), (target, framebuffer))
OES_ENTRY_POINT(void, glDeleteFramebuffersOES, (GLsizei n, const GLuint* framebuffers), (n, framebuffers))
OES_ENTRY_POINT(void, glGenFramebuffersOES, (GLsizei n, GLuint* framebuffers), (n, framebuffers))
OES_ENTRY_POINT(GLenum, glCheckFramebufferStatusOES, (GLenum target), (target))
OES_ENTRY_POINT(void, glFramebufferRenderbufferOES,
                (GLenum target, GLenum attachment, GLenum renderbuffertarget, GLuint renderbuffer),
                (target, attachment, renderbuffertarget, renderbuffer))
OES_ENTRY_POINT(void, glFramebufferTexture2DOES,
                (GLenum target, GLenum attachment, GLenum textarget, GLuint texture, GLint level),
                (target, attachment, textarget, texture, level))
OES_ENTRY_POINT(void, glGetFramebufferAttachmentParameterivOES,
                (GLenum target, GLenum attachment, GLenum pname, GLint* params),
                (target, attachment, pname, params))
OES_ENTRY_POINT(void, glGenerateMipmapOES, (GLenum target), (target))
}
