#pragma once
// The cube's frame with nothing around it: the OpenGL ES calls that EGLView
// makes, on the application's own vertex and index tables, and the read-back
// of the frame into one buffer kept from frame to frame.

#include "BareGLES.h"

#include <cstdint>
#include <vector>

namespace bench {

class BareFrameLoop {
public:
    BareFrameLoop(GLsizei width, GLsizei height);

    void makeCurrent() const { gles_.makeCurrent(); }
    void frame();

    const std::vector<std::uint8_t>& pixels() const { return pixels_; }

private:
    BareGLES gles_;
    std::vector<std::uint8_t> pixels_;
    GLfloat angle_ = 0;
};

}
