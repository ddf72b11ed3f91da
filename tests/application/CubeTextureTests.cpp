/*
 * Checks how a photo becomes an OpenGL ES texture and how that texture looks on the faces of a
 * drawn cube. The texture tests hand a photo to setCubeTexture, read level 0 back through a
 * temporary framebuffer and compare single texels. The face tests pose and render the view,
 * project a point of a face to the screen with the same rotation and zoom, and compare the pixel
 * found there. Most photos have a different colour in each quadrant, so a mirrored, turned or
 * swapped picture gives a wrong colour at a known place. The raw OpenGL ES calls rely on the
 * context the view makes current when it is built.
 */
#include "CubeProjection.h"
#include "EGLViewProbe.h"
#include "HeadlessHost.h"
#include "TestImage.h"
#include "platform/AVIFAndJPEGXLEncoders.h"
#include "platform/ImageEncoders.h"

#include "Foundation/NSData.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

struct RGB {
    int r, g, b;
    bool operator==(const RGB&) const = default;
};

// GoogleTest finds this by the argument's type, so a failed comparison prints (255, 0, 0) and not
// the raw bytes of the struct.
void PrintTo(const RGB& c, std::ostream* os)
{
    *os << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

// The photo's quadrants: top-left, top-right, bottom-left, bottom-right.
constexpr std::array<RGB, 4> quadrants{RGB{255, 0, 0}, RGB{0, 255, 0}, RGB{0, 0, 255}, RGB{255, 255, 0}};

RGB quadrantAt(std::size_t x, std::size_t y, std::size_t width, std::size_t height)
{
    // Doubling the coordinate avoids rounding half an odd side. In a photo 3 wide, columns 0 and 1
    // are left (0 and 2 are below 3) and column 2 is right (4 is not). A side of 1 has only the
    // first half.
    return quadrants[(2 * y >= height ? 2 : 0) + (2 * x >= width ? 1 : 0)];
}

Ref<UIImage> photoOf(Ref<CGImage> image)
{
    return UIImage::imageWithCGImage(image);
}

// An RGBX photo in four colours, one a quadrant.
Ref<UIImage> quadrantPhoto(std::size_t width, std::size_t height)
{
    return photoOf(testImage(width, height, 32, 0, CGColorSpaceCreateDeviceRGB(), kCGImageAlphaNoneSkipLast,
                           [&](std::uint8_t* p, std::size_t x, std::size_t y) {
                               const RGB c = quadrantAt(x, y, width, height);
                               p[0] = static_cast<std::uint8_t>(c.r);
                               p[1] = static_cast<std::uint8_t>(c.g);
                               p[2] = static_cast<std::uint8_t>(c.b);
                               // The skipped byte is 0 and not 255, so it cannot pass for an
                               // opaque alpha.
                               p[3] = 0;
                           }));
}

// A texture's level 0 as OpenGL ES holds it, row t = 0 first.
struct Texels {
    GLint width = 0;
    GLint height = 0;
    std::vector<std::uint8_t> rgba;

    // Rows are packed without padding, four bytes a texel: in a texture 2 wide, (1, 3) starts at
    // byte (3 * 2 + 1) * 4 = 28. Alpha is left out, and s and t must lie inside the texture, as
    // nothing here checks them.
    RGB at(GLint s, GLint t) const
    {
        const std::uint8_t* p = rgba.data() + (static_cast<std::size_t>(t) * width + s) * 4;
        return {p[0], p[1], p[2]};
    }
};

// OpenGL ES refuses an update whose offset plus size passes the edge. With a size of zero, an
// offset equal to the side is still taken and the next one is an error. Reading the error also
// clears it for the next probe, but one pending from before would make this probe fail wrongly.
bool levelReaches(GLint x, GLint y)
{
    const std::uint8_t none[4] = {};
    glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, 0, 0, GL_RGBA, GL_UNSIGNED_BYTE, none);
    return glGetError() == GL_NO_ERROR;
}

// The largest offset an empty update of the bound texture takes on one axis:
// its width or height, found without changing a texel.
GLint sideOfBoundTexture(bool width)
{
    // OpenGL ES 1.1 cannot be asked for a texture's size, so it is searched for. A texture without
    // a level 0 refuses each probe and gives 0.
    GLint largest = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
    // The upper end is one past the limit so that a side of exactly the limit can be found. For a
    // side of 4 and a limit of 8, the search starts at 0 and 9, takes 4, refuses 6 and then 5, and
    // ends with 4.
    GLint low = 0, high = largest + 1;   // reaches low, not high
    while (high - low > 1) {
        const GLint middle = (low + high) / 2;
        (levelReaches(width ? middle : 0, width ? 0 : middle) ? low : high) = middle;
    }
    return low;
}

// Puts back the texture and framebuffer bindings it found, so a test can check what the view left
// bound after a read, and the view can go on drawing to its own framebuffer.
Texels readTexture(GLuint texture)
{
    // An old error still pending would be taken by levelReaches for its own and shorten the
    // measured side.
    while (glGetError() != GL_NO_ERROR) {
    }
    GLint boundTexture = 0, boundFramebuffer = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &boundTexture);
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_OES, &boundFramebuffer);
    Texels texels;
    glBindTexture(GL_TEXTURE_2D, texture);
    texels.width = sideOfBoundTexture(true);
    texels.height = sideOfBoundTexture(false);
    // The bytes start at zero, so a texture that cannot be attached reads as black and fails the
    // colour checks instead of giving stray values.
    texels.rgba.resize(static_cast<std::size_t>(texels.width) * texels.height * 4);
    GLuint framebuffer = 0;
    glGenFramebuffersOES(1, &framebuffer);
    glBindFramebufferOES(GL_FRAMEBUFFER_OES, framebuffer);
    // OpenGL ES has no call that reads a texture back, so it is made the colour attachment of a
    // framebuffer and read as pixels. Row 0 of the result is then t = 0.
    glFramebufferTexture2DOES(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_TEXTURE_2D, texture, 0);
    if (glCheckFramebufferStatusOES(GL_FRAMEBUFFER_OES) == GL_FRAMEBUFFER_COMPLETE_OES)
        glReadPixels(0, 0, texels.width, texels.height, GL_RGBA, GL_UNSIGNED_BYTE, texels.rgba.data());
    glBindFramebufferOES(GL_FRAMEBUFFER_OES, static_cast<GLuint>(boundFramebuffer));
    glDeleteFramebuffersOES(1, &framebuffer);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(boundTexture));
    return texels;
}

GLuint boundTexture()
{
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    return static_cast<GLuint>(bound);
}

class CubeTexture : public testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so the tests use view without
    // checking it again.
    void SetUp() override
    {
        view = EGLViewProbe::fromCoder(CGRectMake(0, 0, screenWidth, screenHeight));
        ASSERT_TRUE(view);
    }

    // Declared before view, so it is built first and the fixture's reference to the view is
    // dropped while the host still stands.
    HeadlessHost host;
    Ref<EGLViewProbe> view;
};

TEST_F(CubeTexture, NearestPowerOfTwoIsTwoToTheSignificantBits)
{
    // 255 takes eight bits and gives 256, while 256 takes nine and gives 512, so an exact power of
    // two moves up to the next one. 0 is treated as 1 is, and both give 2.
    const std::pair<std::int32_t, std::int32_t> rows[] = {{0, 2},     {1, 2},     {2, 4},     {3, 4},
                                                          {255, 256}, {256, 512}, {320, 512}, {480, 512},
                                                          {512, 1024}, {1024, 2048}};
    for (const auto& [count, power] : rows)
        EXPECT_EQ(view->nearestPowerOfTwo(count), power) << count;
}

// A photo's size and the size its texture must have.
struct Sizes {
    std::size_t width, height;
    GLint textureWidth, textureHeight;
};

void PrintTo(const Sizes& sizes, std::ostream* os)
{
    *os << sizes.width << " x " << sizes.height;
}

class CubeTextureSizes : public CubeTexture, public testing::WithParamInterface<Sizes> {};

// The photo fills the whole texture, each axis stretched on its own: every
// quadrant reaches its corner, and its edge lies at the texture's middle.
TEST_P(CubeTextureSizes, ThePhotoIsStretchedOverTheWholeTexture)
{
    const Sizes& sizes = GetParam();
    view->setCubeTexture(quadrantPhoto(sizes.width, sizes.height));
    ASSERT_NE(view->textureID, 0u);
    // setCubeTexture has to leave the new texture bound. This is asked before the readback, which
    // binds textures itself.
    EXPECT_EQ(boundTexture(), view->textureID);
    const Texels texels = readTexture(view->textureID);
    ASSERT_EQ(texels.width, sizes.textureWidth);
    ASSERT_EQ(texels.height, sizes.textureHeight);

    const GLint right = texels.width - 1, bottom = texels.height - 1;
    EXPECT_EQ(texels.at(0, 0), quadrants[0]);
    // A photo of one pixel has only the first quadrant's colour, so the whole texture must show
    // it.
    if (sizes.width == 1 && sizes.height == 1) {
        EXPECT_EQ(texels.at(right, bottom), quadrants[0]);
        return;
    }
    EXPECT_EQ(texels.at(right, 0), quadrants[1]);
    EXPECT_EQ(texels.at(0, bottom), quadrants[2]);
    EXPECT_EQ(texels.at(right, bottom), quadrants[3]);
    // The samples lie on both sides of the middle but skip the two texels that touch it, where
    // scaling may blend the colours: 254 and 257 in a side of 512. In a side of 4 they are 0 and
    // 3, the corners again.
    const GLint left = texels.width / 2 - 2, top = texels.height / 2 - 2;
    EXPECT_EQ(texels.at(left, top), quadrants[0]);
    EXPECT_EQ(texels.at(left + 3, top), quadrants[1]);
    EXPECT_EQ(texels.at(left, top + 3), quadrants[2]);
    EXPECT_EQ(texels.at(left + 3, top + 3), quadrants[3]);
}

// 320 and 480 both go up to 512, so that photo is stretched differently on each axis. 256 shows an
// exact power going up, and 3 x 2 an odd side next to an even one.
INSTANTIATE_TEST_SUITE_P(Photos, CubeTextureSizes,
                         testing::Values(Sizes{320, 480, 512, 512}, Sizes{256, 256, 512, 512},
                                         Sizes{1600, 1200, 2048, 2048}, Sizes{1, 1, 2, 2}, Sizes{3, 2, 4, 4}),
                         [](const testing::TestParamInfo<Sizes>& info) {
                             // GoogleTest allows only letters, digits and underscores in these
                             // names, so the form with spaces that PrintTo writes would not do.
                             return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

TEST_F(CubeTexture, APhotoPastTheLargestTextureIsScaledDownToIt)
{
    GLint largest = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
    ASSERT_GT(largest, 0);
    // Only the width passes the limit. With a limit of 4096, a width of 4101 would round up to
    // 8192 and must be held at 4096, while the height still goes from 2 to 4 by the usual rule.
    view->setCubeTexture(quadrantPhoto(static_cast<std::size_t>(largest) + 5, 2));
    const Texels texels = readTexture(view->textureID);
    EXPECT_EQ(texels.width, largest);
    EXPECT_EQ(texels.height, 4);
    EXPECT_EQ(texels.at(0, 0), quadrants[0]);
    EXPECT_EQ(texels.at(largest - 1, 3), quadrants[3]);
}

// A grey photo and a palette photo, which a bitmap context over their own
// colour space could not take, show in colour.
TEST_F(CubeTexture, GreyAndPalettePhotosShow)
{
    // The columns differ, 30 on the left and 200 on the right, and each must come back with equal
    // red, green and blue. The 2 x 2 photo becomes 4 x 4 texels, so (3, 3) lies in the right
    // column.
    view->setCubeTexture(photoOf(testImage(2, 2, 8, 0, CGColorSpaceCreateDeviceGray(), kCGImageAlphaNone,
                                         [](std::uint8_t* p, std::size_t x, std::size_t) { *p = x ? 200 : 30; })));
    Texels texels = readTexture(view->textureID);
    EXPECT_EQ(texels.at(0, 0), (RGB{30, 30, 30}));
    EXPECT_EQ(texels.at(3, 3), (RGB{200, 200, 200}));

    // Two entries of three bytes each; the 1 passed with them is the highest index, not the number
    // of entries. Each pixel names entry 1, whose channels all differ, so a wrong entry or swapped
    // channels would show.
    const std::uint8_t table[] = {0, 0, 0, 10, 120, 250};
    Ref<CGColorSpace> rgb = CGColorSpaceCreateDeviceRGB();
    view->setCubeTexture(photoOf(testImage(2, 2, 8, 0, CGColorSpaceCreateIndexed(rgb, 1, table), kCGImageAlphaNone,
                                         [](std::uint8_t* p, std::size_t, std::size_t) { *p = 1; })));
    texels = readTexture(view->textureID);
    EXPECT_EQ(texels.at(1, 2), (RGB{10, 120, 250}));
}

TEST_F(CubeTexture, NoPhotoChangesNothing)
{
    // Before a first photo, neither a null image nor one without a bitmap may create a texture.
    view->setCubeTexture(nullptr);
    view->setCubeTexture(alloc<UIImage>());   // an image without a bitmap
    EXPECT_EQ(view->textureID, 0u);

    view->setCubeTexture(quadrantPhoto(4, 4));
    const GLuint shown = view->textureID;
    // With the binding cleared, a refused call that still bound a texture would be noticed.
    glBindTexture(GL_TEXTURE_2D, 0);
    view->setCubeTexture(nullptr);
    view->setCubeTexture(alloc<UIImage>());
    EXPECT_EQ(view->textureID, shown);
    EXPECT_EQ(boundTexture(), 0u);
    EXPECT_EQ(readTexture(shown).at(0, 0), quadrants[0]);
}

// A photo after photo: the newest shows, and the ones it replaced are gone.
TEST_F(CubeTexture, EachPhotoReplacesTheLastAndOneTextureRemains)
{
    // A set, since OpenGL ES may give a deleted name out again, and a name counted twice would
    // make one live texture look like two.
    std::set<GLuint> named;
    // The sides become textures of 16, 32 and 8, so the final width of 8 can only come from the
    // last photo.
    for (std::size_t side : {8u, 16u, 4u}) {
        view->setCubeTexture(quadrantPhoto(side, side));
        named.insert(view->textureID);
    }
    // The name after the current one is asked about too, which catches a second texture made along
    // with the last and left alive.
    named.insert(view->textureID + 1);
    int live = 0;
    for (GLuint name : named)
        live += glIsTexture(name) == GL_TRUE;
    EXPECT_EQ(live, 1);
    EXPECT_EQ(boundTexture(), view->textureID);
    EXPECT_EQ(readTexture(view->textureID).width, 8);
}

// Each face as it shows the photo, seen from outside the cube: where the
// photo's top-left, top-right and bottom-left corners lie, and the turn that
// brings the face to the viewer. The four sides stand upright (the photo's
// top edge along y = 1); the top face has the photo's top edge toward the
// back (z = -1), the bottom face toward the front (z = 1).
struct Face {
    const char* name;
    // Three corners are enough: pointOf gets the rest of the face, the fourth corner included,
    // from the two edges that leave topLeft.
    Point3 topLeft, topRight, bottomLeft;
    // Degrees. x turns the cube about its upright axis, so 180 brings the back face forward, and y
    // tips it, so 90 brings the top face forward.
    CGPoint facing;
};

const Face faces[] = {
    {"front", {-1, 1, 1}, {1, 1, 1}, {-1, -1, 1}, {0, 0}},
    {"back", {1, 1, -1}, {-1, 1, -1}, {1, -1, -1}, {180, 0}},
    {"left", {-1, 1, -1}, {-1, 1, 1}, {-1, -1, -1}, {90, 0}},
    {"right", {1, 1, 1}, {1, 1, -1}, {1, -1, 1}, {-90, 0}},
    {"top", {-1, 1, -1}, {1, 1, -1}, {-1, 1, 1}, {0, 90}},
    {"bottom", {-1, -1, 1}, {1, -1, 1}, {-1, -1, -1}, {0, -90}},
};
// One zoom for both the drawing and the arithmetic: showPose gives it to the view, and
// facingTheEye and shownAt project with it. If they differed, the samples would land beside the
// points they stand for.
constexpr float faceZoom = 1.5f;

// The point of the face that shows the photo at (across, down), each from 0
// to 1 from its top-left corner.
Point3 pointOf(const Face& face, double across, double down)
{
    Point3 point{};
    // Walks from the top-left corner along the two edges. On the front face, 0.2 across and 0.8
    // down give x = -1 + 0.2 * 2 = -0.6, y = 1 - 0.8 * 2 = -0.6 and z = 1.
    for (int k = 0; k < 3; ++k)
        point[k] = face.topLeft[k] + across * (face.topRight[k] - face.topLeft[k]) +
                   down * (face.bottomLeft[k] - face.topLeft[k]);
    return point;
}

// How squarely the face looks at the eye: the cosine between its outward
// normal and the way to the eye from its centre, negative when it faces away.
double facingTheEye(const Face& face, CGPoint rotation)
{
    const Point3 centre = inEyeSpace(rotation, faceZoom, pointOf(face, 0.5, 0.5));
    // The cube is centred on the origin, so the line from its centre to a face's centre is that
    // face's outward normal. In eye space the eye is the origin, so the way to it is the face
    // centre negated.
    const Point3 cubeCentre = inEyeSpace(rotation, faceZoom, {0, 0, 0});
    double dot = 0, normalLength = 0, eyeLength = 0;
    for (int k = 0; k < 3; ++k) {
        const double normal = centre[k] - cubeCentre[k], toEye = -centre[k];
        dot += normal * toEye;
        normalLength += normal * normal;
        eyeLength += toEye * toEye;
    }
    // Neither vector has unit length, so the dot product is divided by both lengths, taken under
    // one root. 1 means the face looks straight at the eye and 0 that it is edge-on.
    return dot / std::sqrt(normalLength * eyeLength);
}

// Reads the frame last rendered, so showPose must have run with the same rotation. Nothing here
// tells whether another face covers the point; the caller picks faces turned to the eye.
std::optional<RGB> shownAt(EGLViewProbe& view, CGPoint rotation, const Face& face, double across, double down)
{
    const Point2 onScreen = projectedOnScreen(rotation, faceZoom, pointOf(face, across, down));
    // Checked before the conversions to size_t below, where a negative coordinate would become a
    // huge row or column.
    if (onScreen.x < 0 || onScreen.y < 0 || onScreen.x >= screenWidth || onScreen.y >= screenHeight)
        return std::nullopt;
    const CGImage* frame = view.layer()->contents();
    // Dropping the fraction picks the pixel that contains the point: x = 160.7 reads column 160,
    // at byte 640 of the row.
    const std::uint8_t* pixel = frame->row(static_cast<std::size_t>(onScreen.y)) + static_cast<std::size_t>(onScreen.x) * 4;
    return RGB{pixel[0], pixel[1], pixel[2]};
}

// Sets the rotation directly and renders one frame at once, so the pose does not depend on timers
// or touches.
void showPose(EGLViewProbe& view, CGPoint rotation)
{
    view.currentSpinRotation = rotation;
    view.setZoomFactor(faceZoom);
    view.renderEAGL();
}

struct FacePose {
    const char* name;
    CGPoint rotation;
};

void PrintTo(const FacePose& pose, std::ostream* os)
{
    *os << pose.name;
}

class CubeFaces : public CubeTexture, public testing::WithParamInterface<FacePose> {};

// Every face the eye sees shows the quadrant photo as it is, unmirrored:
// its top-left quadrant at the face's top-left corner, and so on round.
TEST_P(CubeFaces, EverySeenFaceShowsThePhotoUnmirrored)
{
    const CGPoint rotation = GetParam().rotation;
    view->setCubeTexture(quadrantPhoto(64, 64));
    showPose(*view, rotation);
    // Counts the faces sampled, so a pose in which the cosine test passed over every face cannot
    // succeed with nothing compared.
    int seen = 0;
    for (const Face& face : faces) {
        // A cosine of 0.3 is a tilt of about 73 degrees from facing the eye.
        if (facingTheEye(face, rotation) < 0.3)
            continue;   // edge-on or turned away: too little of it to sample
        SCOPED_TRACE(face.name);
        ++seen;
        // These points keep clear of the face's edges and of its middle lines, where filtering may
        // mix neighbouring colours.
        for (double down : {0.2, 0.8})
            for (double across : {0.2, 0.8}) {
                const std::optional<RGB> shown = shownAt(*view, rotation, face, across, down);
                ASSERT_TRUE(shown) << "off the screen";
                // 0.8 down and 0.2 across give 2 + 0, the bottom-left quadrant, blue.
                EXPECT_EQ(*shown, quadrants[(down > 0.5 ? 2 : 0) + (across > 0.5 ? 1 : 0)])
                    << "across " << across << ", down " << down;
            }
    }
    EXPECT_GT(seen, 0);
}

// The first six poses turn one face straight to the eye, and the rest look at the cube from
// between faces, where several may be checked in one frame.
INSTANTIATE_TEST_SUITE_P(Poses, CubeFaces,
                         testing::Values(FacePose{"FrontFacing", faces[0].facing}, FacePose{"BackFacing", faces[1].facing},
                                         FacePose{"LeftFacing", faces[2].facing},
                                         FacePose{"RightFacing", faces[3].facing}, FacePose{"TopFacing", faces[4].facing},
                                         FacePose{"BottomFacing", faces[5].facing},
                                         FacePose{"FrontLeftAndTop", {30, 45}}, FacePose{"BackAndRight", {200, -60}},
                                         FacePose{"RightAndTop", {-50, 50}}, FacePose{"FrontLeftAndBottom", {40, -35}},
                                         FacePose{"BackAndBottom", {-30, -140}}),
                         [](const testing::TestParamInfo<FacePose>& info) { return info.param.name; });

// A photo file of each format, through UIImage, upright on the cube's front
// face: red, green over blue, white. JPEG records how the camera was held;
// each of its orientations stores the pixels turned or mirrored.
struct PhotoFile {
    // Also decides whether a file may be skipped: the test below compares it with "HEIC" and
    // "AVIF", so those names must change in both places.
    std::string name;
    Bytes bytes;
    // The most a channel may differ from the expected colour; 0 asks for an exact match.
    int tolerance;   // of a lossy format
};

// The sides differ, so a photo stored sideways has other dimensions than the upright one.
constexpr std::size_t photoWidth = 64, photoHeight = 32;
const Colour red{255, 0, 0, 255}, green{0, 255, 0, 255}, blue{0, 0, 255, 255}, white{255, 255, 255, 255};
const Quadrants upright{red, green, blue, white};

std::vector<PhotoFile> photoFiles()
{
    const Bytes rgb = quadrantPixels(photoWidth, photoHeight, upright, 3);
    const Bytes rgba = quadrantPixels(photoWidth, photoHeight, upright, 4);
    std::string missingAVIF;
    const std::vector<std::array<std::uint8_t, 3>> palette{{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
    // The pixels are palette indices 0 to 3, and the palette lists red, green, blue and white in
    // that order, so the decoded picture equals upright.
    const Bytes indices = quadrantPixels(photoWidth, photoHeight, Quadrants{{0}, {1}, {2}, {3}}, 1);
    JPEGOptions progressive;
    progressive.progressive = true;
    PNGOptions interlaced;
    // In PNG, colour type 6 is red, green, blue and alpha, and type 3 below is a palette index.
    interlaced.colorType = 6;
    interlaced.bitDepth = 16;
    interlaced.interlaced = true;
    PNGOptions indexed;
    indexed.colorType = 3;
    indexed.palette = palette;
    GIFFrame frame;
    frame.width = int(photoWidth);
    frame.height = int(photoHeight);
    frame.indices = indices;
    std::vector<PhotoFile> files{
        {"JPEG", encodeJPEG(photoWidth, photoHeight, rgb), 24},
        {"progressive JPEG", encodeJPEG(photoWidth, photoHeight, rgb, progressive), 24},
        {"16-bit interlaced PNG", encodePNG(photoWidth, photoHeight, rgba, interlaced), 0},
        {"palette PNG", encodePNG(photoWidth, photoHeight, indices, indexed), 0},
        {"WebP", encodeWebP(photoWidth, photoHeight, rgba, false), 24},
        {"GIF", encodeGIF(int(photoWidth), int(photoHeight), palette, {frame}), 0},
        {"HEIC", encodeHEIC(photoWidth, photoHeight, rgb, false), 24},
        {"AVIF", encodeAVIF(eightBitSamples(photoWidth, photoHeight, rgb, 3), AVIFOptions{}, missingAVIF), 24},
        {"JPEG XL", encodeJPEGXL(eightBitSamples(photoWidth, photoHeight, rgb, 3), JPEGXLOptions{}), 24},
    };
    // How a photo turned by each orientation is stored.
    const Quadrants stored[8] = {{red, green, blue, white}, {green, red, white, blue}, {white, blue, green, red},
                                 {blue, white, red, green}, {red, blue, green, white}, {green, white, red, blue},
                                 {white, green, blue, red}, {blue, red, white, green}};
    // Starts at 2 because orientation 1 is the upright storage that the plain files above already
    // cover.
    for (int orientation = 2; orientation <= 8; ++orientation) {
        // Orientations 5 to 8 swap rows and columns, so the pixels are stored 32 wide and 64 high.
        // Orientation 6 stores green and white over red and blue; a quarter turn clockwise brings
        // the bottom-left red to the top left and gives the upright picture back.
        const bool sideways = orientation >= 5;
        const std::size_t width = sideways ? photoHeight : photoWidth, height = sideways ? photoWidth : photoHeight;
        JPEGOptions options;
        options.app1 = exifBlock(orientation);
        const Bytes pixels = quadrantPixels(width, height, stored[orientation - 1], 3);
        files.push_back({"JPEG in orientation " + std::to_string(orientation), encodeJPEG(width, height, pixels, options),
                         24});
        // Stored without loss, so unlike the JPEG of the same orientation it must match exactly.
        files.push_back({"JPEG XL in orientation " + std::to_string(orientation),
                         encodeJPEGXL(eightBitSamples(width, height, pixels, 3),
                                      JPEGXLOptions{.lossless = true, .orientation = orientation}),
                         0});
    }
    return files;
}

TEST_F(CubeTexture, APhotoOfEachFormatShowsUpright)
{
    for (const PhotoFile& file : photoFiles()) {
        SCOPED_TRACE(file.name);
        // Only these two formats may be passed over; an encoder of any other format that gave no
        // bytes is not excused.
        if (file.bytes.empty() && (file.name == "HEIC" || file.name == "AVIF"))
            continue;   // libheif without an HEVC or AV1 encoder here
        Ref<UIImage> photo = UIImage::imageWithData(NSData::dataWithBytes(file.bytes.data(), file.bytes.size()));
        ASSERT_TRUE(photo);
        view->setCubeTexture(photo);
        const Face& front = faces[0];
        showPose(*view, front.facing);
        // The middles of the quadrants, as far as possible from the edges, where lossy formats let
        // colours run into each other.
        for (double down : {0.25, 0.75})
            for (double across : {0.25, 0.75}) {
                // Asks for the colour of a corner pixel, which lies in the same quadrant as the
                // sample: 0.75 across and 0.25 down become pixel (63, 0), green.
                const Colour& expected = upright.at(across > 0.5 ? photoWidth - 1 : 0,
                                                    down > 0.5 ? photoHeight - 1 : 0, photoWidth, photoHeight);
                const RGB shown = shownAt(*view, front.facing, front, across, down).value();
                EXPECT_NEAR(shown.r, expected[0], file.tolerance) << "across " << across << ", down " << down;
                EXPECT_NEAR(shown.g, expected[1], file.tolerance) << "across " << across << ", down " << down;
                EXPECT_NEAR(shown.b, expected[2], file.tolerance) << "across " << across << ", down " << down;
            }
    }
}

}
