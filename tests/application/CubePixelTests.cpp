/*
 * Checks rendered cube frames against geometry computed on the CPU. The cube's corners are
 * projected to screen points, their convex hull gives the expected silhouette, and each pixel of
 * the frame is compared with it: white inside, black outside. The fixture sets a pose, renders and
 * hands back the layer's image.
 */
#include "CubeProjection.h"
#include "EGLViewProbe.h"
#include "HeadlessHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace {

constexpr int width = screenWidth;
constexpr int height = screenHeight;

// Where the cube's eight corners land on the screen.
std::vector<Point2> projectedCorners(CGPoint rotation, double zoom)
{
    std::vector<Point2> corners;
    // The three low bits of i pick the signs of x, y and z: i = 5 gives (1, -1, 1).
    for (int i = 0; i < 8; ++i)
        corners.push_back(projectedOnScreen(rotation, zoom, {i & 1 ? 1.0 : -1.0, i & 2 ? 1.0 : -1.0, i & 4 ? 1.0 : -1.0}));
    return corners;
}

// Twice the signed area of the triangle o, a, b. For (0,0), (1,0), (0,1) it is 1; swapping a and b
// makes it -1, and points in line give 0.
double cross(Point2 o, Point2 a, Point2 b)
{
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// The convex outline, counter-clockwise in x-right, y-down terms.
std::vector<Point2> hull(std::vector<Point2> points)
{
    // The two passes below need the points ordered by x, then y: the first builds one chain from
    // left to right, the second the other chain back.
    std::sort(points.begin(), points.end(), [](Point2 a, Point2 b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    std::vector<Point2> outline(2 * points.size());
    std::size_t k = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        // Zero counts as a wrong turn too, so repeated points and points along an edge are dropped
        // and only true corners remain.
        while (k >= 2 && cross(outline[k - 2], outline[k - 1], points[i]) <= 0)
            --k;
        outline[k++] = points[i];
    }
    // The last point already ends the first chain, so the way back starts at the one before it.
    // The bound `lower` keeps this pass from removing points of the first chain.
    for (std::size_t i = points.size() - 1, lower = k + 1; i-- > 0;) {
        while (k >= lower && cross(outline[k - 2], outline[k - 1], points[i]) <= 0)
            --k;
        outline[k++] = points[i];
    }
    // The second pass ends on the starting point again, so that duplicate is cut off.
    outline.resize(k - 1);
    return outline;
}

// Positive inside the outline: the distance to its nearest edge.
double insideBy(const std::vector<Point2>& outline, Point2 p)
{
    // Fewer than three corners enclose nothing, so every point counts as far outside.
    if (outline.size() < 3)
        return -1e9;
    double nearest = 1e9;
    for (std::size_t i = 0; i < outline.size(); ++i) {
        const Point2 a = outline[i], b = outline[(i + 1) % outline.size()];
        const double edge = std::hypot(b.x - a.x, b.y - a.y);
        // The cross product over the edge's length is the signed distance to the edge's line. In a
        // square from 0 to 10, (5, 4) gives 4 and (-2, 5) gives -2.
        nearest = std::min(nearest, cross(a, b, p) / edge);
    }
    return nearest;
}

// Pixels that lie clearly inside the outline and are not white, or clearly
// outside and are not black.
int pixelsAgainst(const CGImage& frame, const std::vector<Point2>& outline)
{
    int wrong = 0;
    for (std::size_t y = 0; y < frame.layout().height; ++y)
        for (std::size_t x = 0; x < frame.layout().width; ++x) {
            const std::uint8_t* p = frame.row(y) + x * 4;
            const bool white = p[0] == 255 && p[1] == 255 && p[2] == 255;
            const bool black = p[0] == 0 && p[1] == 0 && p[2] == 0;
            // A pixel is judged at its centre, hence the half added to each coordinate.
            const double inside = insideBy(outline, {static_cast<double>(x) + 0.5, static_cast<double>(y) + 0.5});
            // Pixels within one pixel of an edge may have any colour, which leaves room for
            // rounding in the rasteriser.
            if ((inside > 1.0 && !white) || (inside < -1.0 && !black))
                ++wrong;
        }
    return wrong;
}

struct Pose {
    const char* name;
    CGPoint rotation;
    float zoom;
};

// A case of the table prints as its name.
void PrintTo(const Pose& c, std::ostream* os)
{
    *os << c.name;
}

class CubePixels : public testing::TestWithParam<Pose> {
protected:
    void SetUp() override
    {
        // A fatal failure here makes gtest skip the test body, so drawn() can rely on the view.
        view = EGLViewProbe::fromCoder(CGRectMake(0, 0, width, height));
        ASSERT_TRUE(view);
    }

    const CGImage& drawn(CGPoint rotation, float zoom)
    {
        view->currentSpinRotation = rotation;
        view->setZoomFactor(zoom);
        view->renderEAGL();
        return *view->layer()->contents();
    }

    // Declared before the view, so the host is constructed first and destroyed after it.
    HeadlessHost host;
    Ref<EGLViewProbe> view;
};

TEST_P(CubePixels, TheOutlineIsTheProjectionOfTheCorners)
{
    const Pose& pose = GetParam();
    const CGImage& frame = drawn(pose.rotation, pose.zoom);
    ASSERT_EQ(frame.layout().width, static_cast<std::size_t>(width));
    ASSERT_EQ(frame.layout().height, static_cast<std::size_t>(height));
    EXPECT_EQ(pixelsAgainst(frame, hull(projectedCorners(pose.rotation, pose.zoom))), 0);

    // The same pose with the axis components swapped, or the angle's sign
    // flipped, has another outline: the comparison above can tell them apart.
    if (pose.rotation.x != pose.rotation.y && pose.zoom != 0) {
        // With equal components the swap would give the same pose, and at zoom zero no pose has an
        // outline, so the condition above leaves those cases out.
        const CGPoint swapped = CGPointMake(pose.rotation.y, pose.rotation.x);
        const CGPoint flipped = CGPointMake(-pose.rotation.x, pose.rotation.y);
        EXPECT_GT(pixelsAgainst(frame, hull(projectedCorners(swapped, pose.zoom))), 50);
        EXPECT_GT(pixelsAgainst(frame, hull(projectedCorners(flipped, pose.zoom))), 50);
    }
}

INSTANTIATE_TEST_SUITE_P(Poses, CubePixels,
                         testing::Values(Pose{"Unturned", {0, 0}, 0.5f},
                                         Pose{"TurnedAboutBothAxes", {30, 45}, 0.5f},
                                         Pose{"TurnedFar", {200, -60}, 0.5f},
                                         Pose{"TurnedNegative", {-75, 10}, 0.8f},
                                         Pose{"MirroredByANegativeZoom", {30, 45}, -0.5f}),
                         [](const testing::TestParamInfo<Pose>& info) { return info.param.name; });

// The TEST_F cases share the fixture but have no parameter, so they must not call GetParam().
TEST_F(CubePixels, TheUnturnedCubeShowsItsFrontFaceSquare)
{
    const CGImage& frame = drawn({0, 0}, 0.5f);
    const std::vector<Point2> outline = hull(projectedCorners({0, 0}, 0.5));
    ASSERT_EQ(outline.size(), 4u);   // only the front face is seen
    EXPECT_EQ(pixelsAgainst(frame, outline), 0);
}

TEST_F(CubePixels, AZoomOfZeroShowsNothing)
{
    const CGImage& frame = drawn({30, 45}, 0.0f);
    // The empty outline puts each pixel outside, so the whole frame must be black.
    EXPECT_EQ(pixelsAgainst(frame, {}), 0);
}

TEST_F(CubePixels, EveryFrameStartsFromBlack)
{
    // The large cube goes first: white left over from it would lie outside the small cube's
    // outline and be counted.
    drawn({0, 0}, 2.0f);
    const CGImage& frame = drawn({0, 0}, 0.05f);
    EXPECT_EQ(pixelsAgainst(frame, hull(projectedCorners({0, 0}, 0.05))), 0);
}

}
