// Which OpenGL serves an EAGLContext: EGL's own OpenGL ES where it gives one,
// desktop OpenGL for OpenGL ES 1.1 where it does not or where it is asked
// for, and a reason, not a word on standard error, when neither can be had.

#include "Foundation/InitFailure.h"
#include "OpenGLES/EAGL.h"
#include "OpenGLES/ServingGL.h"

#include "LogCapture.h"
#include "ScopedEnvironment.h"

#include <gtest/gtest.h>

namespace {

Ref<EAGLContext> contextFor(EAGLRenderingAPI api)
{
    return make<EAGLContext>(&EAGLContext::initWithAPI, api);
}

TEST(ServingGL, DesktopOpenGLIsUsedWhenAskedForAndDrawsThroughTheESNames)
{
    ScopedEnvironment environment;
    environment.set(eagl::servingGLVariable, "desktop");
    Ref<EAGLContext> context = contextFor(kEAGLRenderingAPIOpenGLES1);
    ASSERT_TRUE(context);
    EXPECT_EQ(eagl::servingGLOf(*context), eagl::ServingGL::desktopCompatibility);

    ASSERT_TRUE(EAGLContext::setCurrentContext(context));
    GLuint framebuffer = 0;
    GLuint renderbuffer = 0;
    glGenFramebuffersOES(1, &framebuffer);
    glGenRenderbuffersOES(1, &renderbuffer);
    glBindFramebufferOES(GL_FRAMEBUFFER_OES, framebuffer);
    glBindRenderbufferOES(GL_RENDERBUFFER_OES, renderbuffer);
    glRenderbufferStorageOES(GL_RENDERBUFFER_OES, GL_RGBA8_OES, 2, 2);
    glFramebufferRenderbufferOES(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_RENDERBUFFER_OES, renderbuffer);
    EXPECT_EQ(glCheckFramebufferStatusOES(GL_FRAMEBUFFER_OES), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE_OES));
    glClearColor(0, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    std::uint8_t pixel[4] = {};
    glReadPixels(1, 1, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(pixel[1], 255);
    EXPECT_EQ(pixel[0], 0);

    // glFrustumf sets the same matrix as on OpenGL ES: the doubles it is
    // widened to are exact.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glFrustumf(-0.3f, 0.3f, -0.45f, 0.45f, 0.1f, 1000.0f);
    GLfloat matrix[16] = {};
    glGetFloatv(GL_PROJECTION_MATRIX, matrix);
    EXPECT_FLOAT_EQ(matrix[0], 2 * 0.1f / 0.6f);
    EXPECT_FLOAT_EQ(matrix[11], -1.0f);

    glDeleteRenderbuffersOES(1, &renderbuffer);
    glDeleteFramebuffersOES(1, &framebuffer);
    EAGLContext::setCurrentContext(nullptr);
}

TEST(ServingGL, OpenGLESIsTriedFirst)
{
    ScopedEnvironment environment;
    environment.set(eagl::servingGLVariable, std::nullopt);
    Ref<EAGLContext> context = contextFor(kEAGLRenderingAPIOpenGLES1);
    ASSERT_TRUE(context);
    // Drivers that make no OpenGL ES 1 context (Mesa 25) leave desktop OpenGL.
    if (eagl::servingGLOf(*context) != eagl::ServingGL::openGLES1)
        GTEST_SKIP() << "this driver makes no OpenGL ES 1 context";
    Ref<EAGLContext> es2 = contextFor(kEAGLRenderingAPIOpenGLES2);
    ASSERT_TRUE(es2);
    EXPECT_EQ(eagl::servingGLOf(*es2), eagl::ServingGL::openGLES2);
}

TEST(ServingGL, AnUnknownChoiceGivesNoContextAndSaysWhyToWhoeverAsked)
{
    ScopedEnvironment environment;
    environment.set(eagl::servingGLVariable, "vulkan\x1b[2J");
    LogCapture log;
    EXPECT_FALSE(contextFor(kEAGLRenderingAPIOpenGLES1));
    EXPECT_EQ(foundation::takeInitFailure(), "OpenGL ES 1.1 through EGL is not available: PELORIN_OPENGL takes "
                                             "'desktop' or nothing, not 'vulkan\\x1b[2J'");
    EXPECT_EQ(foundation::takeInitFailure(), "");   // taken once
    EXPECT_EQ(log.text(), "");
}

TEST(ServingGL, TheFramebufferEntryPointsDoNothingWithoutACurrentContext)
{
    EAGLContext::setCurrentContext(nullptr);
    GLuint framebuffer = 0;
    glGenFramebuffersOES(1, &framebuffer);
    EXPECT_EQ(framebuffer, 0u);
    EXPECT_EQ(glCheckFramebufferStatusOES(GL_FRAMEBUFFER_OES), 0u);
    EXPECT_FALSE(glIsRenderbufferOES(1));
    glFrustumf(-1, 1, -1, 1, 1, 10);
}

}
