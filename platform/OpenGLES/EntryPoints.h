#pragma once
// Platform-only: the OpenGL ES 1.1 entry points that the GLES 1 library does
// not serve on every context, looked up for each context when it is made.
// Everything else the library dispatches to whatever context is current.
//
// On an OpenGL ES 1 context they are the driver's own: the
// OES_framebuffer_object functions (which the library does not export) and
// glFrustumf. On desktop OpenGL they are the same functions under their core
// names, and glFrustum, which takes doubles.

#include "OpenGLES/ServingGL.h"

#include <GLES/gl.h>
#include <GLES/glext.h>

#include <optional>
#include <string>

// Each framebuffer object entry point: its ES name is gl<name>OES, its
// desktop name gl<name>; the two take the same arguments.
#define EAGL_FRAMEBUFFER_ENTRY_POINTS(X)                                                                       \
    X(GLboolean, IsRenderbuffer, (GLuint renderbuffer), (renderbuffer))                                        \
    X(void, BindRenderbuffer, (GLenum target, GLuint renderbuffer), (target, renderbuffer))                    \
    X(void, DeleteRenderbuffers, (GLsizei n, const GLuint* renderbuffers), (n, renderbuffers))                 \
    X(void, GenRenderbuffers, (GLsizei n, GLuint* renderbuffers), (n, renderbuffers))                          \
    X(void, RenderbufferStorage, (GLenum target, GLenum internalformat, GLsizei width, GLsizei height),        \
      (target, internalformat, width, height))                                                                 \
    X(void, GetRenderbufferParameteriv, (GLenum target, GLenum pname, GLint* params), (target, pname, params)) \
    X(GLboolean, IsFramebuffer, (GLuint framebuffer), (framebuffer))                                           \
    X(void, BindFramebuffer, (GLenum target, GLuint framebuffer), (target, framebuffer))                       \
    X(void, DeleteFramebuffers, (GLsizei n, const GLuint* framebuffers), (n, framebuffers))                    \
    X(void, GenFramebuffers, (GLsizei n, GLuint* framebuffers), (n, framebuffers))                             \
    X(GLenum, CheckFramebufferStatus, (GLenum target), (target))                                               \
    X(void, FramebufferRenderbuffer,                                                                           \
      (GLenum target, GLenum attachment, GLenum renderbuffertarget, GLuint renderbuffer),                      \
      (target, attachment, renderbuffertarget, renderbuffer))                                                  \
    X(void, FramebufferTexture2D, (GLenum target, GLenum attachment, GLenum textarget, GLuint texture, GLint level), \
      (target, attachment, textarget, texture, level))                                                         \
    X(void, GetFramebufferAttachmentParameteriv, (GLenum target, GLenum attachment, GLenum pname, GLint* params), \
      (target, attachment, pname, params))                                                                     \
    X(void, GenerateMipmap, (GLenum target), (target))

namespace eagl {

struct EntryPoints {
#define EAGL_ENTRY_POINT_FIELD(ReturnType, name, Parameters, Arguments) ReturnType(GL_APIENTRY* name) Parameters = nullptr;
    EAGL_FRAMEBUFFER_ENTRY_POINTS(EAGL_ENTRY_POINT_FIELD)
#undef EAGL_ENTRY_POINT_FIELD

    // One of the two, by the OpenGL that serves the context (neither on OpenGL ES 2).
    void(GL_APIENTRY* frustumf)(GLfloat, GLfloat, GLfloat, GLfloat, GLfloat, GLfloat) = nullptr;
    void(GL_APIENTRY* frustum)(double, double, double, double, double, double) = nullptr;

    // Those of the current context, which `serving` serves; none, with the
    // reason in `failure`, when it lacks framebuffer objects.
    static std::optional<EntryPoints> resolve(ServingGL serving, std::string& failure);
};

// Those of the context current on the calling thread; none without one.
const EntryPoints* currentEntryPoints();

}
