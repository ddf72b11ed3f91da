/*
 * Draws a textured cube offscreen, one frame a call, and copies each frame into a buffer kept from
 * call to call. The constructor sets projection, viewport and clear colour once; frame() turns the
 * cube, draws it and reads it back. Between frames the matrix mode has to stay GL_MODELVIEW, since
 * frame() loads the identity without choosing a matrix.
 */
#include "BareFrameLoop.h"

#include <cmath>

namespace bench {

namespace {

constexpr GLsizei vertexStride = 5 * sizeof(GLfloat);
constexpr GLfloat zoom = 0.5f;
constexpr GLfloat degreesPerFrame = 2.0f;

}

BareFrameLoop::BareFrameLoop(GLsizei width, GLsizei height, const GLfloat* vertices, const GLubyte* elements)
    : gles_(width, height), vertices_(vertices), elements_(elements), pixels_(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4)
{
    // The camera of EGLView::setupView: 45 degrees of view, 0.05 to 1000 deep.
    const GLfloat zNear = 0.05f;
    const GLfloat aspect = static_cast<GLfloat>(width) / static_cast<GLfloat>(height);
    // Half the view angle: tan(22.5 degrees) is 0.4142, so ymax is about 0.0207 at the near plane.
    const GLfloat ymax = zNear * std::tan(0.7853982f / 2.0f);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gles_.frustum(-ymax * aspect, ymax * aspect, -ymax, ymax, zNear, 1000.0f);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glViewport(0, 0, width, height);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
}

void BareFrameLoop::frame()
{
    angle_ = std::fmod(angle_ + degreesPerFrame, 360.0f);

    gles_.bindFramebuffer();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glLoadIdentity();
    glTranslatef(0.0f, 0.0f, -10.0f);
    glScalef(zoom, zoom, zoom);
    glRotatef(angle_, 0.25f, 1.0f, 0.0f);

    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_TEXTURE_2D);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glBindTexture(GL_TEXTURE_2D, 0);
    glTexCoordPointer(2, GL_FLOAT, vertexStride, vertices_);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, vertexStride, vertices_ + 2);
    for (int face = 0; face < 6; ++face)
        glDrawElements(GL_TRIANGLE_STRIP, 4, GL_UNSIGNED_BYTE, elements_ + 4 * face);
    glFlush();

    gles_.bindColorRenderbuffer();
    // Four bytes a pixel keep the rows a multiple of the default pack alignment of 4, so they fit
    // pixels_ without padding.
    glReadPixels(0, 0, gles_.width(), gles_.height(), GL_RGBA, GL_UNSIGNED_BYTE, pixels_.data());
}

}
