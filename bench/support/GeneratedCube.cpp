/*
 * Computes the cube's 24 vertices, four to a face so that every face has its own texture corners.
 * The indices simply count up from 0 to 23.
 */
#include "GeneratedCube.h"

namespace bench {

CubeTables generatedCube()
{
    CubeTables cube;
    std::size_t vertex = 0;
    // Each face: the axis it faces along and the sign, then two axes across it.
    for (int axis = 0; axis < 3; ++axis) {
        const int across = (axis + 1) % 3;
        const int up = (axis + 2) % 3;
        for (GLfloat side : {1.0f, -1.0f}) {
            for (int corner = 0; corner < 4; ++corner) {
                // Corners run (0,0), (1,0), (0,1), (1,1), the zigzag a strip needs.
                const GLfloat s = static_cast<GLfloat>(corner % 2);
                const GLfloat t = static_cast<GLfloat>(corner / 2);
                GLfloat* out = cube.vertices.data() + vertex * 5;
                out[0] = s;
                out[1] = t;
                // For axis 1, side -1, corner 1 this gives x -1, y -1, z 1.
                out[2 + axis] = side;
                out[2 + across] = 2 * s - 1;
                out[2 + up] = 2 * t - 1;
                cube.elements[vertex] = static_cast<GLubyte>(vertex);
                ++vertex;
            }
        }
    }
    return cube;
}

}
