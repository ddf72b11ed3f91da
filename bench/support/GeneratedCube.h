#pragma once
// A cube of side 2 about the origin, built face by face, in the layout the
// application's tables have: per vertex s, t, x, y, z; per face four indices
// drawn as a triangle strip. For the programs that stand for the floor and
// do not link the application.

#include <GLES/gl.h>

#include <array>

namespace bench {

struct CubeTables {
    std::array<GLfloat, 24 * 5> vertices{};
    std::array<GLubyte, 24> elements{};
};

CubeTables generatedCube();

}
