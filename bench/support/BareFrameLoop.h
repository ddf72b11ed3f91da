#pragma once
// The cube's frame with nothing around it: the OpenGL ES calls that EGLView
// makes, on a cube's vertex and index tables laid out as the application's
// (texture coordinates s, t then x, y, z; four indices a face, drawn as a
// strip), and the read-back of the frame into one buffer kept from frame to
// frame.

#include "BareGLES.h"

#include <cstdint>
#include <vector>

namespace bench {

class BareFrameLoop {
public:
    // The tables must outlive the loop.
    BareFrameLoop(GLsizei width, GLsizei height, const GLfloat* vertices, const GLubyte* elements);

    void makeCurrent() const { gles_.makeCurrent(); }
    void frame();

    const std::vector<std::uint8_t>& pixels() const { return pixels_; }

private:
    BareGLES gles_;
    const GLfloat* vertices_;
    const GLubyte* elements_;
    std::vector<std::uint8_t> pixels_;
    GLfloat angle_ = 0;
};

}
