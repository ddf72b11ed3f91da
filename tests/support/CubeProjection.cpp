/*
 * Works out in plain arithmetic where a model point lands: projectedOnScreen takes the point from
 * inEyeSpace, divides by its depth and maps the result to pixels.
 */
#include "CubeProjection.h"

#include <cmath>

Point3 inEyeSpace(CGPoint rotation, double zoom, const Point3& p)
{
    const double length = std::hypot(rotation.x, rotation.y);
    double ax = 0, ay = 0, angle = 0;
    // Without a turn the axis would be 0 / 0; an angle of 0 makes the matrix the identity.
    if (length != 0) {
        ax = rotation.y / length;
        ay = rotation.x / length;
        angle = length * M_PI / 180.0;
    }
    const double c = std::cos(angle), s = std::sin(angle), t = 1 - c;
    // Rotation about the unit axis (ax, ay, 0).
    const double m[3][3] = {{t * ax * ax + c, t * ax * ay, s * ay},
                            {t * ax * ay, t * ay * ay + c, -s * ax},
                            {-s * ay, s * ax, c}};
    Point3 q{};
    for (int r = 0; r < 3; ++r)
        q[r] = zoom * (m[r][0] * p[0] + m[r][1] * p[1] + m[r][2] * p[2]);
    q[2] -= 10.0;
    return q;
}

Point2 projectedOnScreen(CGPoint rotation, double zoom, const Point3& p)
{
    const double right = 0.01380712, top = 0.020710679, zNear = 0.05;
    const Point3 q = inEyeSpace(rotation, zoom, p);
    const double xNdc = zNear * q[0] / right / -q[2];
    const double yNdc = zNear * q[1] / top / -q[2];
    // Rows count downwards, so yNdc 1 gives 0 and -1 gives 480.
    return {(xNdc + 1) * screenWidth / 2, screenHeight - (yNdc + 1) * screenHeight / 2};
}
