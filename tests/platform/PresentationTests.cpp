/*
 * Tests the way from drawing to the screen: OpenGL ES frames presented into a layer's contents,
 * delegates that draw contents through a bitmap context, and a renderer that composes a layer tree
 * into 32-bit words and can write them as a PNG. The OpenGL tests share a fixture that leaves its
 * context current and its framebuffer and renderbuffer bound when a test body starts. The others
 * build a small tree, render it and compare words on both sides of a layer's edge, so that a shift
 * by one pixel shows. Several render twice with one renderer, which would expose pixels left from
 * the earlier screen.
 */
#include "CoreGraphics/CGBitmapContext.h"
#include "CoreGraphics/CGContextHost.h"
#include "Foundation/NSDictionary.h"
#include "OpenGLES/EAGL.h"
#include "QuartzCore/CAEAGLLayer.h"
#include "QuartzCore/CARenderer.h"

#include "HeadlessHost.h"
#include "PNGImage.h"
#include "TestImage.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <unistd.h>

namespace {

// The stride counts bytes and the pixels are 32-bit words, hence the division by 4. x and y are
// not checked against the image. A word holds alpha, red, green and blue from its highest byte
// down, so 0xFF00FF00 is opaque green.
std::uint32_t pixelAt(const backend::ScreenImage& image, int x, int y)
{
    return image.pixels[static_cast<std::size_t>(y) * (image.stride / 4) + x];
}

// A current OpenGL ES 1.1 context with one framebuffer whose colour
// renderbuffer takes its storage from a 4 x 6 layer.
class EAGLPresentation : public testing::Test {
protected:
    // The order matters: OpenGL calls need a current context, and renderbufferStorage names a
    // target rather than a buffer, so the renderbuffer has to be bound first. A fatal failure here
    // keeps the test body from running.
    void SetUp() override
    {
        context = make<EAGLContext>(&EAGLContext::initWithAPI, kEAGLRenderingAPIOpenGLES1);
        ASSERT_TRUE(context);
        ASSERT_TRUE(EAGLContext::setCurrentContext(context));
        layer = make<CAEAGLLayer>(&CALayer::init);
        layer->setFrame(CGRectMake(0, 0, 4, 6));
        layer->setOpaque(true);
        glGenFramebuffersOES(1, &framebuffer);
        glGenRenderbuffersOES(1, &renderbuffer);
        glBindFramebufferOES(GL_FRAMEBUFFER_OES, framebuffer);
        glBindRenderbufferOES(GL_RENDERBUFFER_OES, renderbuffer);
        ASSERT_TRUE(context->renderbufferStorage(GL_RENDERBUFFER_OES, layer));
        glFramebufferRenderbufferOES(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_RENDERBUFFER_OES, renderbuffer);
        ASSERT_EQ(glCheckFramebufferStatusOES(GL_FRAMEBUFFER_OES), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE_OES));
    }

    // Red in the top row (the highest y of OpenGL's window coordinates), blue elsewhere.
    void drawRedTopRow()
    {
        glClearColor(0, 0, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glEnable(GL_SCISSOR_TEST);
        // OpenGL counts window rows from the bottom, so y = 5 is the top one of six. glClear
        // respects the scissor box, which confines the second clear to that row; the test is
        // switched off again so that later clears fill the whole buffer.
        glScissor(0, 5, 4, 1);
        glClearColor(1, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glDisable(GL_SCISSOR_TEST);
    }

    // Checks the layer's contents by bytes, red first and blue third, with row 0 at the top, so a
    // frame left in OpenGL's bottom-up order would fail. An ASSERT here ends just this helper, not
    // the test that called it.
    void expectRedTopRow() const
    {
        CGImage* contents = layer->contents();
        ASSERT_TRUE(contents);
        ASSERT_EQ(CGImageGetWidth(contents), 4u);
        ASSERT_EQ(CGImageGetHeight(contents), 6u);
        EXPECT_EQ(contents->row(0)[0], 255);   // row 0, red
        EXPECT_EQ(contents->row(0)[2], 0);
        const std::uint8_t* below = contents->row(1);
        EXPECT_EQ(below[0], 0);   // row 1, blue
        EXPECT_EQ(below[2], 255);
    }

    // Declared first, so it is built before the context and the layer and destroyed after their
    // references are released.
    HeadlessHost host;
    Ref<EAGLContext> context;
    Ref<CAEAGLLayer> layer;
    GLuint framebuffer = 0;
    GLuint renderbuffer = 0;
};

TEST_F(EAGLPresentation, StorageTakesTheLayersSize)
{
    GLint width = 0;
    GLint height = 0;
    glGetRenderbufferParameterivOES(GL_RENDERBUFFER_OES, GL_RENDERBUFFER_WIDTH_OES, &width);
    glGetRenderbufferParameterivOES(GL_RENDERBUFFER_OES, GL_RENDERBUFFER_HEIGHT_OES, &height);
    EXPECT_EQ(width, 4);
    EXPECT_EQ(height, 6);
}

// The generation is read before presenting, because the test is that presenting changes it; a
// presented frame has to count as a change to what is composed.
TEST_F(EAGLPresentation, PresentsTheTopRowFirst)
{
    drawRedTopRow();
    const auto generation = CALayer::compositeGeneration();
    ASSERT_TRUE(context->presentRenderbuffer(GL_RENDERBUFFER_OES));
    expectRedTopRow();
    EXPECT_NE(CALayer::compositeGeneration(), generation);
}

// The contents are compared by address: the second present must refill the image that the first
// one made. The green clear then proves that the pixels are new although the image is not.
TEST_F(EAGLPresentation, EveryFrameFillsTheSameImage)
{
    drawRedTopRow();
    ASSERT_TRUE(context->presentRenderbuffer(GL_RENDERBUFFER_OES));
    const CGImage* first = layer->contents();
    glClearColor(0, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    ASSERT_TRUE(context->presentRenderbuffer(GL_RENDERBUFFER_OES));
    EXPECT_EQ(layer->contents(), first);
    EXPECT_EQ(layer->contents()->row(0)[1], 255);   // green now
}

// With framebuffer 0 bound, presenting has to reach the pixels through the renderbuffer, which is
// still bound from SetUp, and then put the caller's framebuffer binding back. The query starts
// from -1, so one that writes nothing cannot pass for 0.
TEST_F(EAGLPresentation, PresentsARenderbufferThatIsNotAttachedToTheBoundFramebuffer)
{
    drawRedTopRow();
    glBindFramebufferOES(GL_FRAMEBUFFER_OES, 0);
    ASSERT_TRUE(context->presentRenderbuffer(GL_RENDERBUFFER_OES));
    expectRedTopRow();
    GLint bound = -1;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_OES, &bound);
    EXPECT_EQ(bound, 0);   // the binding the caller had
}

// Binding the new renderbuffer replaces the fixture's, so presenting now meets one that never took
// storage from a layer and must report failure.
TEST_F(EAGLPresentation, ARenderbufferOfNoLayerIsNotPresented)
{
    GLuint other = 0;
    glGenRenderbuffersOES(1, &other);
    glBindRenderbufferOES(GL_RENDERBUFFER_OES, other);
    EXPECT_FALSE(context->presentRenderbuffer(GL_RENDERBUFFER_OES));
}

// The child covers columns 2 to 3 and rows 3 to 4, so (3, 4) is its last pixel and (4, 4) lies
// just outside. Its four words are filled in one run, which relies on rows without padding.
TEST(CARenderer, ComposesLayersAtTheirPlacesOverOpaqueBlack)
{
    Ref<CALayer> root = make<CALayer>(&CALayer::init);
    root->setFrame(CGRectMake(0, 0, 8, 8));
    Ref<CALayer> child = make<CALayer>(&CALayer::init);
    child->setFrame(CGRectMake(2, 3, 2, 2));
    Ref<CGImage> green = CGImageCreateCleared(2, 2, kCGImageAlphaPremultipliedFirst | kCGBitmapByteOrder32Host);
    std::fill_n(reinterpret_cast<std::uint32_t*>(green->mutablePixels()), 4, 0xFF00FF00u);
    child->setContents(green);
    root->addSublayer(child);

    CARenderer renderer;
    renderer.render(root, 8, 8);
    const backend::ScreenImage image = renderer.image();
    EXPECT_EQ(pixelAt(image, 0, 0), 0xFF000000u);
    EXPECT_EQ(pixelAt(image, 2, 3), 0xFF00FF00u);
    EXPECT_EQ(pixelAt(image, 3, 4), 0xFF00FF00u);
    EXPECT_EQ(pixelAt(image, 4, 4), 0xFF000000u);

    // The second render uses the same renderer, so the green of the first must give way to black
    // once the child is hidden.
    child->setHidden(true);
    renderer.render(root, 8, 8);
    EXPECT_EQ(pixelAt(renderer.image(), 2, 3), 0xFF000000u);
}

// The name becomes the suffix of the test's name, so it must be unique among the placements and
// made of characters GoogleTest accepts there.
struct Placement {
    const char* name;
    CGRect frame;
};

// GoogleTest finds this by argument lookup and prints the name in messages instead of the raw
// bytes of the struct.
void PrintTo(const Placement& c, std::ostream* os)
{
    *os << c.name;
}

class OpaqueReadBackLayer : public testing::TestWithParam<Placement> {};

// What OpenGL ES reads back (bytes red, green, blue, alpha) in an opaque
// layer: each pixel lands with its colours in place and alpha ignored,
// clipped to the layer's frame and to the screen, and nothing else changes.
TEST_P(OpaqueReadBackLayer, ShowsEachPixelWhereItBelongs)
{
    constexpr int size = 6;
    constexpr int contentWidth = 4;
    constexpr int contentHeight = 3;
    Ref<CGImage> contents = CGImageCreateCleared(contentWidth, contentHeight,
                                                 kCGImageAlphaPremultipliedLast | kCGBitmapByteOrderDefault);
    // Red tells the column and green the row, so a misplaced pixel is recognised, and the alpha of
    // 7 would darken or blend the result if it were used. Pixel (2, 1) has the bytes 12, 21, 33, 7
    // and must show as 0xFF0C1521.
    const auto bytesOf = [](int x, int y) {
        return std::array<std::uint8_t, 4>{static_cast<std::uint8_t>(10 + x), static_cast<std::uint8_t>(20 + y),
                                           static_cast<std::uint8_t>(30 + x + y), 7};
    };
    for (int y = 0; y < contentHeight; ++y)
        for (int x = 0; x < contentWidth; ++x) {
            const auto bytes = bytesOf(x, y);
            std::copy(bytes.begin(), bytes.end(), contents->mutablePixels() + y * contentWidth * 4 + x * 4);
        }
    Ref<CALayer> root = make<CALayer>(&CALayer::init);
    root->setFrame(CGRectMake(0, 0, size, size));
    Ref<CALayer> layer = make<CALayer>(&CALayer::init);
    layer->setOpaque(true);
    layer->setFrame(GetParam().frame);
    layer->setContents(contents);
    root->addSublayer(layer);

    CARenderer renderer;
    renderer.render(root, size, size);
    const CGRect frame = GetParam().frame;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // Turns a screen position into one within the layer. For a frame at (-2, -1), screen
            // pixel (0, 0) is layer pixel (2, 1); positions left of or above the frame come out
            // negative and are expected black.
            const int inX = x - static_cast<int>(frame.origin.x);
            const int inY = y - static_cast<int>(frame.origin.y);
            std::uint32_t expected = 0xFF000000u;
            // The smaller of contents and frame sets the limit: a 2 x 2 frame shows the top left 2
            // x 2 pixels of the 4 x 3 contents, cropped and not shrunk.
            if (inX >= 0 && inY >= 0 && inX < std::min<int>(contentWidth, static_cast<int>(frame.size.width)) &&
                inY < std::min<int>(contentHeight, static_cast<int>(frame.size.height))) {
                const auto bytes = bytesOf(inX, inY);
                expected = 0xFF000000u | std::uint32_t{bytes[0]} << 16 | std::uint32_t{bytes[1]} << 8 | bytes[2];
            }
            EXPECT_EQ(pixelAt(renderer.image(), x, y), expected) << "at " << x << ", " << y;
        }
}

// On the 6 x 6 screen both overhanging placements leave 2 x 2 pixels visible: the contents' bottom
// right corner in OffTopLeft and their top left corner in OffBottomRight.
INSTANTIATE_TEST_SUITE_P(
    Placements, OpaqueReadBackLayer,
    testing::Values(Placement{"Inside", CGRectMake(1, 2, 4, 3)}, Placement{"OffTopLeft", CGRectMake(-2, -1, 4, 3)},
                    Placement{"OffBottomRight", CGRectMake(4, 4, 4, 3)},
                    Placement{"FrameSmallerThanContents", CGRectMake(1, 1, 2, 2)}),
    [](const testing::TestParamInfo<Placement>& info) { return info.param.name; });

// An opaque layer that fills the screen hides what lies under it; one that
// leaves a column free does not, and nothing of an earlier screen stays there.
TEST(CARenderer, WhatAnOpaqueLayerCoversStaysCoveredAndNothingMore)
{
    const auto filled = [](std::uint32_t colour) {
        Ref<CGImage> image = CGImageCreateCleared(4, 4, kCGImageAlphaPremultipliedFirst | kCGBitmapByteOrder32Host);
        std::fill_n(reinterpret_cast<std::uint32_t*>(image->mutablePixels()), 16, colour);
        return image;
    };
    Ref<CALayer> root = make<CALayer>(&CALayer::init);
    root->setFrame(CGRectMake(0, 0, 4, 4));
    root->setContents(filled(0xFFFF0000u));
    Ref<CALayer> cover = make<CALayer>(&CALayer::init);
    cover->setOpaque(true);
    cover->setFrame(CGRectMake(0, 0, 4, 4));
    cover->setContents(filled(0xFF00FF00u));
    root->addSublayer(cover);
    // The badge belongs to the cover, so its frame is in the cover's coordinates: when the cover
    // moves one column right, the badge moves from (1, 1) to (2, 1) on the screen.
    Ref<CALayer> badge = make<CALayer>(&CALayer::init);
    badge->setFrame(CGRectMake(1, 1, 1, 1));
    badge->setContents(filled(0xFF0000FFu));
    cover->addSublayer(badge);

    CARenderer renderer;
    renderer.render(root, 4, 4);
    EXPECT_EQ(pixelAt(renderer.image(), 0, 0), 0xFF00FF00u);
    EXPECT_EQ(pixelAt(renderer.image(), 1, 1), 0xFF0000FFu);   // what lies over the cover still shows

    // Column 0 is now free and the root has no contents, so it must be black: neither the root's
    // former red nor the green of the first screen may remain.
    root->setContents(nullptr);
    cover->setFrame(CGRectMake(1, 0, 4, 4));
    renderer.render(root, 4, 4);
    EXPECT_EQ(pixelAt(renderer.image(), 0, 0), 0xFF000000u);
    EXPECT_EQ(pixelAt(renderer.image(), 1, 0), 0xFF00FF00u);
    EXPECT_EQ(pixelAt(renderer.image(), 2, 1), 0xFF0000FFu);
}

// Gives each pixel the same four bytes in memory order. Whether the fourth is alpha or ignored
// depends on the bitmap info passed along.
Ref<CGImage> solidImage(std::size_t width, std::size_t height, CGBitmapInfo info, std::array<std::uint8_t, 4> rgba)
{
    return testImage(width, height, 32, 0, CGColorSpaceCreateDeviceRGB(), info,
                     [&](std::uint8_t* p, std::size_t, std::size_t) { std::copy(rgba.begin(), rgba.end(), p); });
}

// Contents in a layout pixman does not read in place (straight alpha) are
// composed too, and new contents replace the old on the next screen.
TEST(CARenderer, ComposesContentsOfAnyLayoutAndTheirReplacements)
{
    Ref<CALayer> root = make<CALayer>(&CALayer::init);
    root->setFrame(CGRectMake(0, 0, 8, 8));
    Ref<CALayer> child = make<CALayer>(&CALayer::init);
    child->setFrame(CGRectMake(2, 3, 2, 2));
    child->setContents(solidImage(2, 2, kCGImageAlphaLast, {0, 0, 255, 255}));
    root->addSublayer(child);

    CARenderer renderer;
    renderer.render(root, 8, 8);
    EXPECT_EQ(pixelAt(renderer.image(), 1, 3), 0xFF000000u);
    EXPECT_EQ(pixelAt(renderer.image(), 2, 3), 0xFF0000FFu);
    EXPECT_EQ(pixelAt(renderer.image(), 3, 4), 0xFF0000FFu);
    EXPECT_EQ(pixelAt(renderer.image(), 3, 5), 0xFF000000u);

    // The fourth byte is 0 but this layout skips it, so the red must come out opaque; read as
    // alpha it would make the pixels transparent.
    child->setContents(solidImage(2, 2, kCGImageAlphaNoneSkipLast, {255, 0, 0, 0}));
    renderer.render(root, 8, 8);
    EXPECT_EQ(pixelAt(renderer.image(), 2, 3), 0xFFFF0000u);
}

// Draws a red image over the lower half of whatever it is given.
class LowerHalfRed : public CALayerDelegate {
public:
    // Core Graphics counts y upwards, so a rectangle from 0 to half the height is the lower half,
    // rows 2 and 3 of four. The single red pixel is stretched over it. The stored pointer records
    // that the call came and does not keep the context alive.
    void drawLayer(CALayer*, CGContext* context) override
    {
        drawnInto = context;
        CGContextDrawImage(context,
                           CGRectMake(0, 0, static_cast<CGFloat>(CGBitmapContextGetWidth(context)),
                                      static_cast<CGFloat>(CGBitmapContextGetHeight(context)) / 2),
                           solidImage(1, 1, kCGImageAlphaNoneSkipLast, {255, 0, 0, 0}));
    }
    CGContext* drawnInto = nullptr;
};

TEST(CALayerDisplay, TheDelegateDrawsNewContentsOfTheLayersSizeThroughABitmapContext)
{
    Ref<CALayer> layer = make<CALayer>(&CALayer::init);
    LowerHalfRed delegate;
    layer->setDelegate(&delegate);
    layer->setFrame(CGRectMake(5, 5, 3, 4));
    layer->displayIfNeeded();
    ASSERT_TRUE(delegate.drawnInto);
    CGImage* contents = layer->contents();
    ASSERT_TRUE(contents);
    EXPECT_EQ(CGImageGetWidth(contents), 3u);
    EXPECT_EQ(CGImageGetHeight(contents), 4u);
    const auto word = [&](std::size_t x, std::size_t y) {
        return reinterpret_cast<const std::uint32_t*>(contents->row(y))[x];
    };
    EXPECT_EQ(word(0, 1), 0u);   // transparent where nothing was drawn
    EXPECT_EQ(word(2, 2), 0xFFFF0000u);
    EXPECT_EQ(word(0, 3), 0xFFFF0000u);
    // The delegate was declared after the layer and is destroyed before it, so it is detached
    // first.
    layer->setDelegate(nullptr);
}

// Rendering no root at all still gives an opaque black screen of the size asked for. The process
// id in the name keeps test runs side by side from sharing a file.
TEST(CARenderer, WritesThePNGWholeOrNotAtAll)
{
    CARenderer renderer;
    renderer.render(nullptr, 3, 2);
    const std::string path = testing::TempDir() + "screen-" + std::to_string(getpid()) + ".png";
    std::string failure;
    ASSERT_TRUE(renderer.writePNG(path, failure)) << failure;
    std::optional<PNGImage> image = PNGImage::read(path);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width(), 3);
    EXPECT_EQ(image->height(), 2);
    EXPECT_EQ(image->at(2, 1), (RGBA{0, 0, 0, 255}));
    std::filesystem::remove(path);

    // The folder does not exist, so the file cannot be created; the call must return false and
    // leave a reason in the text.
    const std::string unwritable = "/nonexistent-folder/screen.png";
    EXPECT_FALSE(renderer.writePNG(unwritable, failure));
    EXPECT_FALSE(failure.empty());
}

}

namespace {

// Fills a rectangle of points with opaque green, through cairo.
class GreenRectangle : public CALayerDelegate {
public:
    explicit GreenRectangle(CGRect rect) : rect_(rect) {}
    void drawLayer(CALayer*, CGContext* context) override
    {
        // Works on the context's cairo surface in points, relying on the transform already set
        // there for the scale. Unlike the image drawing above, y counts downwards here, as the
        // pixels checked below show.
        cairo_t* cairo = CGContextCairo(context);
        cairo_set_source_rgb(cairo, 0, 1, 0);
        cairo_rectangle(cairo, rect_.origin.x, rect_.origin.y, rect_.size.width, rect_.size.height);
        cairo_fill(cairo);
    }

private:
    CGRect rect_;
};

std::uint32_t contentsWord(CGImage* contents, std::size_t x, std::size_t y)
{
    return reinterpret_cast<const std::uint32_t*>(contents->row(y))[x];
}

}

TEST(CALayerDisplay, AtAScaleTheContentsHaveThatManyPixelsAPointAndTheDrawingIsInPoints)
{
    Ref<CALayer> layer = make<CALayer>(&CALayer::init);
    GreenRectangle delegate(CGRectMake(1, 1, 2, 2));
    layer->setDelegate(&delegate);
    layer->setFrame(CGRectMake(0, 0, 4, 6));
    layer->displayIfNeeded();
    // The first display has met the need to draw, so the change of scale must raise it again by
    // itself. The rectangle from point 1 to 3 then fills pixels 2 to 5 both ways, leaving 1 and 6
    // clear.
    layer->setContentsScale(2);
    ASSERT_TRUE(layer->needsDisplay());
    layer->displayIfNeeded();
    CGImage* contents = layer->contents();
    ASSERT_TRUE(contents);
    EXPECT_EQ(CGImageGetWidth(contents), 8u);
    EXPECT_EQ(CGImageGetHeight(contents), 12u);
    EXPECT_EQ(contentsWord(contents, 1, 1), 0u);
    EXPECT_EQ(contentsWord(contents, 2, 2), 0xFF00FF00u);
    EXPECT_EQ(contentsWord(contents, 5, 5), 0xFF00FF00u);
    EXPECT_EQ(contentsWord(contents, 6, 6), 0u);
    layer->setDelegate(nullptr);
}

TEST(CARenderer, ComposesAtTheScaleAndShrinksToPointsOnlyWhenAsked)
{
    Ref<CALayer> root = make<CALayer>(&CALayer::init);
    root->setFrame(CGRectMake(0, 0, 10, 10));
    Ref<CALayer> drawn = make<CALayer>(&CALayer::init);
    GreenRectangle delegate(CGRectMake(0, 0, 2, 2));
    drawn->setDelegate(&delegate);
    drawn->setFrame(CGRectMake(3, 4, 2, 2));
    drawn->setContentsScale(2);
    drawn->displayIfNeeded();
    root->addSublayer(drawn);

    CARenderer renderer;
    // At two pixels a point, the layer at (3, 4) of 2 x 2 points covers columns 6 to 9 and rows 8
    // to 11. The checks take its first and last pixel and the diagonal neighbours just outside.
    renderer.render(root, 10, 10, 2);
    const backend::ScreenImage image = renderer.image();
    ASSERT_EQ(image.width, 20);
    ASSERT_EQ(image.height, 20);
    EXPECT_EQ(pixelAt(image, 5, 7), 0xFF000000u);
    EXPECT_EQ(pixelAt(image, 6, 8), 0xFF00FF00u);
    EXPECT_EQ(pixelAt(image, 9, 11), 0xFF00FF00u);
    EXPECT_EQ(pixelAt(image, 10, 12), 0xFF000000u);

    // Point (3, 4) stands for pixels 6 to 7 by 8 to 9, all green, and point (5, 4) for black ones,
    // so shrinking mixes no colours at the points checked.
    const backend::ScreenImage points = renderer.imageInPoints();
    ASSERT_EQ(points.width, 10);
    EXPECT_EQ(pixelAt(points, 3, 4), 0xFF00FF00u);
    EXPECT_EQ(pixelAt(points, 5, 4), 0xFF000000u);

    // Contents drawn at another scale (one pixel a point) are stretched
    // over the layer's pixels, not shown at half their size.
    drawn->setContentsScale(1);
    // The redraw leaves 2 x 2 pixels of contents for 4 x 4 on the screen. Without stretching they
    // would end at (7, 9), so green at (9, 11) is what proves it.
    drawn->displayIfNeeded();
    renderer.render(root, 10, 10, 2);
    EXPECT_EQ(pixelAt(renderer.image(), 9, 11), 0xFF00FF00u);
    EXPECT_EQ(pixelAt(renderer.image(), 10, 12), 0xFF000000u);
    drawn->setDelegate(nullptr);
}

TEST_F(EAGLPresentation, AtANewScaleTheStorageHasThosePixelsAndAWholeViewportFollowsIt)
{
    // This viewport covers the whole 4 x 6 storage. At 2.5 pixels a point the storage becomes 10 x
    // 15, and the viewport must grow with it, or drawing would stay in one corner.
    glViewport(0, 0, 4, 6);
    layer->setContentsScale(2.5);
    ASSERT_TRUE(context->renderbufferStorage(GL_RENDERBUFFER_OES, layer));
    GLint width = 0;
    GLint height = 0;
    glGetRenderbufferParameterivOES(GL_RENDERBUFFER_OES, GL_RENDERBUFFER_WIDTH_OES, &width);
    glGetRenderbufferParameterivOES(GL_RENDERBUFFER_OES, GL_RENDERBUFFER_HEIGHT_OES, &height);
    EXPECT_EQ(width, 10);
    EXPECT_EQ(height, 15);
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 10);
    EXPECT_EQ(viewport[3], 15);

    // A viewport of the application's own choosing stays as it is.
    glViewport(1, 1, 2, 2);
    // The 2 x 2 viewport at (1, 1) does not match the 10 x 15 storage, so returning to 4 x 6 must
    // leave its width at 2.
    layer->setContentsScale(1);
    ASSERT_TRUE(context->renderbufferStorage(GL_RENDERBUFFER_OES, layer));
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 2);
}
