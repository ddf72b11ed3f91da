/*
 * Checks what a view owns in OpenGL ES and in the run loop, from its making to its end. The tests
 * build it from a coder or with a frame, then look at its buffers, camera, timers and context
 * through raw OpenGL ES queries and the probe's open members. They also cover a resize, a repeated
 * teardown, and the two ways in which no view results: an incomplete framebuffer and a missing
 * OpenGL ES. The queries need the view's context to be current, and the helpers leave bound
 * whatever they inspect.
 */
#include "Foundation/InitFailure.h"
#include "Foundation/NSRunLoop.h"
#include "QuartzCore/CAEAGLLayer.h"

#include "EGLViewProbe.h"
#include "HeadlessHost.h"
#include "LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <regex>

namespace {

struct RenderbufferSize {
    GLint width = 0;
    GLint height = 0;
};

// The sizes stay 0 if the query fails, as it does for name 0, so a missing renderbuffer cannot
// match a real size.
RenderbufferSize sizeOfRenderbuffer(GLuint name)
{
    RenderbufferSize size;
    glBindRenderbufferOES(GL_RENDERBUFFER_OES, name);
    glGetRenderbufferParameterivOES(GL_RENDERBUFFER_OES, GL_RENDERBUFFER_WIDTH_OES, &size.width);
    glGetRenderbufferParameterivOES(GL_RENDERBUFFER_OES, GL_RENDERBUFFER_HEIGHT_OES, &size.height);
    return size;
}

GLenum statusOfFramebuffer(GLuint name)
{
    glBindFramebufferOES(GL_FRAMEBUFFER_OES, name);
    return glCheckFramebufferStatusOES(GL_FRAMEBUFFER_OES);
}

// A complete framebuffer whose colour and depth renderbuffers have that size.
void expectSurface(EGLViewProbe* view, GLint width, GLint height)
{
    // Name 0 stands for no object of the view's own, so the queries below would say nothing about
    // it. A failure here leaves only this helper; the calling test goes on.
    ASSERT_NE(view->viewFramebuffer, 0u);
    ASSERT_NE(view->viewRenderbuffer, 0u);
    ASSERT_NE(view->depthRenderbuffer, 0u);
    EXPECT_EQ(statusOfFramebuffer(view->viewFramebuffer), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE_OES));
    const RenderbufferSize colour = sizeOfRenderbuffer(view->viewRenderbuffer);
    const RenderbufferSize depth = sizeOfRenderbuffer(view->depthRenderbuffer);
    EXPECT_EQ(colour.width, width);
    EXPECT_EQ(colour.height, height);
    EXPECT_EQ(depth.width, width);
    EXPECT_EQ(depth.height, height);
}

class EGLViewSurface : public testing::Test {
protected:
    HeadlessHost host;
};

TEST_F(EGLViewSurface, AViewFromTheDescriptionIsReadyToDraw)
{
    // The clock starts at seven seconds, in nanoseconds, and not at zero. A timer that failed to
    // note its start would read 7.5 further down instead of 0.5.
    host.clock().set(7000000000u);
    Ref<EGLViewProbe> view = EGLViewProbe::fromCoder(CGRectMake(0, 0, 320, 480));
    ASSERT_TRUE(view);

    EXPECT_EQ(view->currentSpinVector.x, 1.0f);
    EXPECT_EQ(view->currentSpinVector.y, 0.25f);
    EXPECT_EQ(view->currentSpinRotation.x, 0.0f);
    EXPECT_EQ(view->currentSpinRotation.y, 0.0f);
    EXPECT_EQ(view->zoomFactor(), 0.5f);
    EXPECT_EQ(view->textureID, 0u);
    // The double nearest to 1/60 of a second, compared exactly.
    EXPECT_EQ(view->viewUpdateTimerInterval, 0.016666666666666666);

    auto* layer = dynamic_cast<CAEAGLLayer*>(view->layer());
    ASSERT_NE(layer, nullptr);
    EXPECT_TRUE(layer->isOpaque());
    ASSERT_NE(layer->drawableProperties(), nullptr);
    EXPECT_EQ(layer->drawableProperties()->objectForKey(kEAGLDrawablePropertyColorFormat), kEAGLColorFormatRGBA8);

    EXPECT_EQ(EAGLContext::currentContext(), view->context.get());
    expectSurface(view, 320, 480);

    // The degrading timer runs from construction.
    host.advance(500000000);
    EXPECT_EQ(view->degradingTimer->elapsedSeconds(), 0.5f);

    ASSERT_NE(view->viewUpdateTimer, nullptr);
    EXPECT_TRUE(view->viewUpdateTimer->isValid());
    EXPECT_EQ(view->viewUpdateTimer->timeInterval(), 0.016666666666666666);
    // Only the update timer sits in the run loop; the degrading timer merely measures elapsed
    // time.
    EXPECT_EQ(NSRunLoop::mainRunLoop()->timerCount(), 1u);
}

TEST_F(EGLViewSurface, TheCameraIsSetFromTheSurfaceMadeAtConstruction)
{
    Ref<EGLViewProbe> view = EGLViewProbe::fromCoder(CGRectMake(0, 0, 320, 480));
    ASSERT_TRUE(view);
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[0], 0);
    EXPECT_EQ(viewport[1], 0);
    EXPECT_EQ(viewport[2], 320);
    EXPECT_EQ(viewport[3], 480);

    GLint matrixMode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &matrixMode);
    EXPECT_EQ(matrixMode, GL_MODELVIEW);

    // The frustum of left -0.01380712, right 0.01380712, bottom -0.020710679,
    // top 0.020710679, near 0.05 and far 1000.
    const double right = 0.01380712;
    // right / top is 2/3, the same as 320 / 480, so the picture is not stretched.
    const double top = 0.020710679;
    const double zNear = 0.05;
    const double zFar = 1000.0;
    GLfloat projection[16] = {};
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    // The matrix is stored by columns. The horizontal scale is 0.05 / 0.01380712, about 3.621, and
    // the vertical one 0.05 / 0.020710679, about 2.414; the tolerance is a millionth of each.
    EXPECT_NEAR(projection[0], zNear / right, 1e-6 * zNear / right);
    EXPECT_NEAR(projection[5], zNear / top, 1e-6 * zNear / top);
    // Elements 8 and 9 are zero because the frustum is symmetric, and the -1 in element 11 makes
    // the division by depth that gives perspective.
    EXPECT_FLOAT_EQ(projection[8], 0.0f);
    EXPECT_FLOAT_EQ(projection[9], 0.0f);
    EXPECT_NEAR(projection[10], -(zFar + zNear) / (zFar - zNear), 1e-6);
    EXPECT_FLOAT_EQ(projection[11], -1.0f);
    EXPECT_NEAR(projection[14], -2.0 * zFar * zNear / (zFar - zNear), 1e-6);

    // Starts from values the view would not set, so a query that wrote nothing fails the checks.
    GLfloat clear[4] = {-1, -1, -1, -1};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    EXPECT_EQ(clear[0], 0.0f);
    EXPECT_EQ(clear[1], 0.0f);
    EXPECT_EQ(clear[2], 0.0f);
    EXPECT_EQ(clear[3], 1.0f);
}

TEST_F(EGLViewSurface, AnIncompleteFramebufferLogsItsStatusOnceAndYieldsNoView)
{
    LogCapture log;
    // An empty frame gives the renderbuffers no size, and a framebuffer with such attachments
    // cannot be complete.
    Ref<EGLViewProbe> view = EGLViewProbe::fromCoder(CGRectMake(0, 0, 0, 0));
    EXPECT_EQ(view, nullptr);
    const std::vector<std::string>& messages = log.messages();
    // Fatal, since messages[0] is read next and must exist.
    ASSERT_EQ(messages.size(), 1u) << log.text();
    std::smatch status;
    ASSERT_TRUE(std::regex_match(messages[0], status, std::regex("failed to make complete framebuffer object ([0-9a-f]+)")))
        << messages[0];
    const unsigned long code = std::stoul(status[1], nullptr, 16);
    EXPECT_NE(code, static_cast<unsigned long>(GL_FRAMEBUFFER_COMPLETE_OES));
    // The codes for incomplete framebuffers begin with this one, just above the code for a
    // complete one, so a logged 0 fails as well.
    EXPECT_GE(code, static_cast<unsigned long>(GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT_OES));
    // A timer left in the run loop would keep the failed view alive and go on firing.
    EXPECT_EQ(NSRunLoop::mainRunLoop()->timerCount(), 0u);
}

TEST_F(EGLViewSurface, ALayoutPassAfterAResizeRebuildsTheSurfaceButKeepsTheCamera)
{
    Ref<EGLViewProbe> view = EGLViewProbe::fromCoder(CGRectMake(0, 0, 320, 480));
    ASSERT_TRUE(view);
    // Settles any layout still due from the making of the view, so the second pass answers the
    // resize alone.
    view->layoutIfNeeded();
    view->setFrame(CGRectMake(0, 0, 200, 300));
    view->layoutIfNeeded();

    expectSurface(view, 200, 300);
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    // The viewport still has the first size although the buffers are now 200 x 300: a layout pass
    // does not set the camera again.
    EXPECT_EQ(viewport[2], 320);
    EXPECT_EQ(viewport[3], 480);
}

TEST_F(EGLViewSurface, DestroyingTheBuffersTwiceDeletesEachNameOnce)
{
    Ref<EGLViewProbe> view = EGLViewProbe::fromCoder(CGRectMake(0, 0, 32, 48));
    ASSERT_TRUE(view);
    const GLuint framebuffer = view->viewFramebuffer;
    const GLuint colour = view->viewRenderbuffer;
    const GLuint depth = view->depthRenderbuffer;
    view->destroyBuffers();
    EXPECT_EQ(view->viewFramebuffer, 0u);
    EXPECT_EQ(view->viewRenderbuffer, 0u);
    EXPECT_EQ(view->depthRenderbuffer, 0u);
    EXPECT_FALSE(glIsFramebufferOES(framebuffer));
    EXPECT_FALSE(glIsRenderbufferOES(colour));
    EXPECT_FALSE(glIsRenderbufferOES(depth));

    // Names made since may be the old ones again; a second call leaves them be.
    GLuint renderbuffers[2] = {};
    glGenRenderbuffersOES(2, renderbuffers);
    GLuint framebufferSince = 0;
    glGenFramebuffersOES(1, &framebufferSince);
    // A generated name becomes an object only once it is bound; before that glIsRenderbufferOES
    // would deny it, whatever destroyBuffers did.
    for (GLuint name : renderbuffers)
        glBindRenderbufferOES(GL_RENDERBUFFER_OES, name);
    glBindFramebufferOES(GL_FRAMEBUFFER_OES, framebufferSince);
    view->destroyBuffers();
    EXPECT_TRUE(glIsRenderbufferOES(renderbuffers[0]));
    EXPECT_TRUE(glIsRenderbufferOES(renderbuffers[1]));
    EXPECT_TRUE(glIsFramebufferOES(framebufferSince));
}

TEST_F(EGLViewSurface, AViewMadeWithAFrameHasNothingAndItsLayoutDoesNothing)
{
    Ref<EGLViewProbe> view = make<EGLViewProbe>(&EGLView::initWithFrame, CGRectMake(0, 0, 320, 480));
    ASSERT_TRUE(view);
    EXPECT_EQ(view->context, nullptr);
    EXPECT_EQ(view->degradingTimer, nullptr);
    EXPECT_EQ(view->viewUpdateTimer, nullptr);
    EXPECT_EQ(view->zoomFactor(), 0.0f);
    EXPECT_EQ(view->currentSpinVector.x, 0.0f);
    EXPECT_EQ(view->currentSpinVector.y, 0.0f);
    EXPECT_EQ(view->viewFramebuffer, 0u);
    EXPECT_EQ(view->viewUpdateTimerInterval, 0.0);
    // Without a context a layout pass has nowhere to make buffers, so it must leave the names at 0
    // and make no context current.
    view->layoutIfNeeded();
    EXPECT_EQ(view->viewFramebuffer, 0u);
    EXPECT_EQ(EAGLContext::currentContext(), nullptr);
}

TEST_F(EGLViewSurface, TheViewGoesOnlyOnceItsUpdateTimerIsStoppedAndGivesUpItsContextAndNames)
{
    Ref<EGLViewProbe> view = EGLViewProbe::fromCoder(CGRectMake(0, 0, 32, 48));
    ASSERT_TRUE(view);
    // A second reference, so the context outlives the view and can still be counted and made
    // current.
    Ref<EAGLContext> context = view->context;
    const GLuint framebuffer = view->viewFramebuffer;
    // Plain pointers, which add no references and so leave the counts as they are. Both are good
    // only until the timer is invalidated.
    NSTimer* updateTimer = view->viewUpdateTimer;
    EGLViewProbe* raw = view;
    view = nullptr;
    EXPECT_EQ(raw->retainCount(), 1u);   // the update timer's reference

    // Stopping the timer drops the last reference to the view, which runs its teardown here.
    updateTimer->invalidate();
    EXPECT_EQ(context->retainCount(), 1u);   // only ours is left
    EXPECT_EQ(EAGLContext::currentContext(), nullptr);
    // glIsFramebufferOES answers for the current context, so the one that held the name has to be
    // current again.
    ASSERT_TRUE(EAGLContext::setCurrentContext(context));
    EXPECT_FALSE(glIsFramebufferOES(framebuffer));
}

// Run by CTest with Mesa's drivers out of reach (see tests/CMakeLists.txt).
TEST(EGLViewWithoutOpenGLES, DISABLED_WithoutOpenGLESThereIsNoViewNoTimerAndNoLogLine)
{
    HeadlessHost host;
    LogCapture log;
    Ref<EGLViewProbe> view = EGLViewProbe::fromCoder(CGRectMake(0, 0, 320, 480));
    EXPECT_EQ(view, nullptr);
    EXPECT_EQ(NSRunLoop::mainRunLoop()->timerCount(), 0u);
    // Nothing said yet: the reason waits for whoever asked for the view.
    EXPECT_TRUE(log.text().empty()) << log.text();
    // Only the start of the reason is fixed; what follows the colon depends on the system.
    EXPECT_TRUE(foundation::takeInitFailure().starts_with("OpenGL ES 1.1 through EGL is not available: "));
}

}
