#include "EGLView.h"

#include "CoreGraphics/CGBitmapContext.h"
#include "Foundation/NSDictionary.h"
#include "Foundation/NSLog.h"
#include "Foundation/NSNumber.h"
#include "QuartzCore/CAEAGLLayer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

const IBClass& EGLView::interfaceBuilder = IBClass::define<EGLView>("EGLView", "UIView");

// Each face shows the photo as it is, seen from outside the cube: the front,
// back, left and right faces upright, the top face with the photo's top edge
// toward the back, the bottom face with it toward the front. Texture row 0
// (t = 0) is the photo's top row, s = 0 its left column. Giving every strip
// the corners (0, 0), (1, 0), (0, 1), (1, 1) in strip order would show each
// face reflected (the front face transposed), as the strips' first triangles
// run counter-clockwise from outside; so the corners differ face by face:
//   front  (1, 1) (1, 0) (0, 1) (0, 0)
//   back   (1, 0) (0, 0) (1, 1) (0, 1)
//   left   (1, 0) (0, 0) (1, 1) (0, 1)
//   right  (1, 1) (1, 0) (0, 1) (0, 0)
//   top    (0, 0) (0, 1) (1, 0) (1, 1)
//   bottom (0, 0) (0, 1) (1, 0) (1, 1)
const GLfloat EGLView::vertices[24 * 5] = {
    // front (z = 1)
    1, 1, 1, -1, 1,
    1, 0, 1, 1, 1,
    0, 1, -1, -1, 1,
    0, 0, -1, 1, 1,
    // back (z = -1)
    1, 0, -1, 1, -1,
    0, 0, 1, 1, -1,
    1, 1, -1, -1, -1,
    0, 1, 1, -1, -1,
    // left (x = -1)
    1, 0, -1, 1, 1,
    0, 0, -1, 1, -1,
    1, 1, -1, -1, 1,
    0, 1, -1, -1, -1,
    // right (x = 1)
    1, 1, 1, -1, -1,
    1, 0, 1, 1, -1,
    0, 1, 1, -1, 1,
    0, 0, 1, 1, 1,
    // top (y = 1)
    0, 0, -1, 1, -1,
    0, 1, -1, 1, 1,
    1, 0, 1, 1, -1,
    1, 1, 1, 1, 1,
    // bottom (y = -1)
    0, 0, -1, -1, 1,
    0, 1, -1, -1, -1,
    1, 0, 1, -1, 1,
    1, 1, 1, -1, -1,
};

const GLubyte EGLView::elements[24] = {
    0, 1, 2, 3,
    4, 5, 6, 7,
    8, 9, 10, 11,
    12, 13, 14, 15,
    16, 17, 18, 19,
    20, 21, 22, 23,
};

namespace {

constexpr GLsizei vertexStride = 5 * sizeof(GLfloat);

// The squares and their sum in single precision, the root in double.
GLfloat lengthOf(CGPoint vector)
{
    return static_cast<GLfloat>(std::sqrt(static_cast<double>(vector.x * vector.x + vector.y * vector.y)));
}

}

Class EGLView::layerClass() const
{
    return classOf<CAEAGLLayer>();
}

bool EGLView::initWithCoder(NSCoder* coder)
{
    if (!UIView::initWithCoder(coder))
        return false;

    currentSpinVector = CGPointMake(1.0f, 0.25f);
    currentSpinRotation = CGPointMake(0.0f, 0.0f);
    zoomFactor_ = 0.5f;
    degradingTimer = make<MachTimer>(&MachTimer::init);
    degradingTimer->start();

    auto* eaglLayer = static_cast<CAEAGLLayer*>(layer());
    eaglLayer->setOpaque(true);
    eaglLayer->setDrawableProperties(NSDictionary::dictionaryWithObjectsAndKeys(
        NSNumber::numberWithBool(false), kEAGLDrawablePropertyRetainedBacking,
        kEAGLColorFormatRGBA8, kEAGLDrawablePropertyColorFormat, nullptr));

    context = make<EAGLContext>(&EAGLContext::initWithAPI, kEAGLRenderingAPIOpenGLES1);
    // Giving up here ends the half-built view: its maker yields no object.
    if (!context || !EAGLContext::setCurrentContext(context) || !createBuffers())
        return false;

    setupView();

    viewUpdateTimerInterval = 1.0 / 60.0;
    viewUpdateTimer = NSTimer::scheduledTimerWithTimeInterval(viewUpdateTimerInterval, this, SEL(&EGLView::updateView),
                                                              nullptr, true);
    return true;
}

bool EGLView::initWithFrame(CGRect frame)
{
    return UIView::initWithFrame(frame);
}

bool EGLView::createBuffers()
{
    glGenFramebuffersOES(1, &viewFramebuffer);
    glGenRenderbuffersOES(1, &viewRenderbuffer);

    glBindFramebufferOES(GL_FRAMEBUFFER_OES, viewFramebuffer);
    glBindRenderbufferOES(GL_RENDERBUFFER_OES, viewRenderbuffer);
    context->renderbufferStorage(GL_RENDERBUFFER_OES, static_cast<CAEAGLLayer*>(layer()));
    glFramebufferRenderbufferOES(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_RENDERBUFFER_OES, viewRenderbuffer);

    GLint backingWidth = 0;
    GLint backingHeight = 0;
    glGetRenderbufferParameterivOES(GL_RENDERBUFFER_OES, GL_RENDERBUFFER_WIDTH_OES, &backingWidth);
    glGetRenderbufferParameterivOES(GL_RENDERBUFFER_OES, GL_RENDERBUFFER_HEIGHT_OES, &backingHeight);

    glGenRenderbuffersOES(1, &depthRenderbuffer);
    glBindRenderbufferOES(GL_RENDERBUFFER_OES, depthRenderbuffer);
    glRenderbufferStorageOES(GL_RENDERBUFFER_OES, GL_DEPTH_COMPONENT16_OES, backingWidth, backingHeight);
    glFramebufferRenderbufferOES(GL_FRAMEBUFFER_OES, GL_DEPTH_ATTACHMENT_OES, GL_RENDERBUFFER_OES, depthRenderbuffer);

    if (glCheckFramebufferStatusOES(GL_FRAMEBUFFER_OES) != GL_FRAMEBUFFER_COMPLETE_OES) {
        NSLog("failed to make complete framebuffer object %x", glCheckFramebufferStatusOES(GL_FRAMEBUFFER_OES));
        return false;
    }
    return true;
}

void EGLView::destroyBuffers()
{
    if (viewFramebuffer)
        glDeleteFramebuffersOES(1, &viewFramebuffer);
    viewFramebuffer = 0;
    if (viewRenderbuffer)
        glDeleteRenderbuffersOES(1, &viewRenderbuffer);
    viewRenderbuffer = 0;
    if (depthRenderbuffer)
        glDeleteRenderbuffersOES(1, &depthRenderbuffer);
    depthRenderbuffer = 0;
}

void EGLView::layoutSubviews()
{
    // A view made with initWithFrame has no context, and so no surface to rebuild.
    if (!context)
        return;
    EAGLContext::setCurrentContext(context);
    destroyBuffers();
    createBuffers();
}

void EGLView::drawRect(CGRect) {}

void EGLView::setupView()
{
    const GLfloat zNear = 0.05f;
    const GLfloat zFar = 1000.0f;
    const GLfloat fieldOfView = 0.7853982f;

    GLint backingWidth = 0;
    GLint backingHeight = 0;
    glGetRenderbufferParameterivOES(GL_RENDERBUFFER_OES, GL_RENDERBUFFER_WIDTH_OES, &backingWidth);
    glGetRenderbufferParameterivOES(GL_RENDERBUFFER_OES, GL_RENDERBUFFER_HEIGHT_OES, &backingHeight);

    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    const GLfloat aspect = static_cast<GLfloat>(backingWidth) / static_cast<GLfloat>(backingHeight);
    const GLfloat halfFieldOfView = fieldOfView / 2.0f;
    const GLfloat ymax = static_cast<GLfloat>(static_cast<double>(zNear) * std::tan(static_cast<double>(halfFieldOfView)));
    glFrustumf(-ymax * aspect, ymax * aspect, -ymax, ymax, zNear, zFar);

    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glViewport(0, 0, backingWidth, backingHeight);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
}

void EGLView::renderEAGL()
{
    EAGLContext::setCurrentContext(context);
    glBindFramebufferOES(GL_FRAMEBUFFER_OES, viewFramebuffer);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glLoadIdentity();

    const GLfloat length = lengthOf(currentSpinRotation);
    glTranslatef(0.0f, 0.0f, -10.0f);
    glScalef(zoomFactor_, zoomFactor_, zoomFactor_);
    if (length != 0.0f)
        glRotatef(length, currentSpinRotation.y / length, currentSpinRotation.x / length, 0.0f);

    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_TEXTURE_2D);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glBindTexture(GL_TEXTURE_2D, textureID);
    glTexCoordPointer(2, GL_FLOAT, vertexStride, vertices);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, vertexStride, vertices + 2);
    for (int i = 0; i < 6; i++)
        glDrawElements(GL_TRIANGLE_STRIP, 4, GL_UNSIGNED_BYTE, elements + 4 * i);
    glFlush();

    glBindRenderbufferOES(GL_RENDERBUFFER_OES, viewRenderbuffer);
    context->presentRenderbuffer(GL_RENDERBUFFER_OES);
}

void EGLView::updateView()
{
    const float elapsed = degradingTimer->elapsedSeconds();
    const float fifthOfElapsed = elapsed / 5.0f;
    CGPoint advanced;
    advanced.x = (currentSpinVector.x / fifthOfElapsed) + currentSpinRotation.x;
    advanced.y = (currentSpinVector.y / fifthOfElapsed) + currentSpinRotation.y;
    // No clock tick since the spin was set (the quotient is infinite, or 0 / 0),
    // or a sum past the largest float: nothing is added, so that the rotation
    // never holds a number that would end the cube for good.
    if (std::isfinite(advanced.x) && std::isfinite(advanced.y))
        currentSpinRotation = advanced;

    wrapSpinRotation();
    renderEAGL();
}

// Brings the length of the rotation into [0, 360), keeping its direction.
void EGLView::wrapSpinRotation()
{
    const float length = lengthOf(currentSpinRotation);
    if (length == 0.0f)
        return;   // (0, 0) has no direction to keep, and is already wrapped
    const float turns = length / 360.0f;
    float factor;
    if (turns < 2147483648.0f) {
        const float wholeTurns = static_cast<float>(static_cast<std::int32_t>(turns));
        const float partTurn = turns - wholeTurns;
        factor = (360.0f * partTurn) / length;
    } else {
        // Past the 32-bit integer (or past the float squares): the remainder
        // of the exact length, in double.
        const double exactLength = std::hypot(static_cast<double>(currentSpinRotation.x),
                                              static_cast<double>(currentSpinRotation.y));
        factor = static_cast<float>(std::fmod(exactLength, 360.0) / exactLength);
    }
    currentSpinRotation.x = currentSpinRotation.x * factor;
    currentSpinRotation.y = currentSpinRotation.y * factor;
}

void EGLView::setCurrentSpinVector(CGPoint spinVector)
{
    NSLog("%f new spin vector = ", static_cast<double>(spinVector.x));
    currentSpinVector = spinVector;
    degradingTimer->start();
}

std::int32_t EGLView::nearestPowerOfTwo(std::int32_t count)
{
    std::int32_t bits = 0;
    // Counts are never negative; one that were would shift to -1, never 0.
    while (count > 0) {
        bits++;
        count = count >> 1;
    }
    if (bits == 0)
        return 2;
    return 2 << (bits - 1);
}

void EGLView::setCubeTexture(UIImage* image)
{
    CGImageRef cubeImage = image ? image->CGImage() : nullptr;
    if (!cubeImage)
        return;
    const std::size_t width = CGImageGetWidth(cubeImage);
    const std::size_t height = CGImageGetHeight(cubeImage);

    // Sides no larger than the largest texture, which a larger photo is
    // scaled down to; every size in 64 bits.
    GLint maxTextureSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize);
    const auto largest = static_cast<std::size_t>(std::max(maxTextureSize, 2));
    const std::size_t textureWidth = std::min<std::size_t>(
        nearestPowerOfTwo(static_cast<std::int32_t>(std::min(width, largest))), largest);
    const std::size_t textureHeight = std::min<std::size_t>(
        nearestPowerOfTwo(static_cast<std::int32_t>(std::min(height, largest))), largest);

    // Cleared, so that a photo's transparent pixels are transparent black.
    void* textureData = std::calloc(textureWidth * textureHeight, 4);
    if (!textureData)
        return;
    // A grey or palette photo is drawn into RGB: a bitmap context takes no other.
    Ref<CGColorSpace> colorSpace(CGImageGetColorSpace(cubeImage));
    if (CGColorSpaceGetModel(colorSpace) != kCGColorSpaceModelRGB)
        colorSpace = CGColorSpaceCreateDeviceRGB();
    Ref<CGContext> textureContext = CGBitmapContextCreate(textureData, textureWidth, textureHeight, 8,
                                                          textureWidth * 4, colorSpace, kCGImageAlphaPremultipliedLast);
    if (!textureContext) {
        std::free(textureData);
        return;
    }
    CGContextDrawImage(textureContext, CGRectMake(0.0f, 0.0f, static_cast<CGFloat>(textureWidth),
                                                  static_cast<CGFloat>(textureHeight)), cubeImage);
    CGContextRelease(textureContext);

    glEnable(GL_TEXTURE_2D);
    // The texture the new one replaces is never drawn again.
    if (textureID)
        glDeleteTextures(1, &textureID);
    glGenTextures(1, &textureID);
    glBindTexture(GL_TEXTURE_2D, textureID);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, static_cast<GLsizei>(textureWidth), static_cast<GLsizei>(textureHeight), 0,
                 GL_RGBA, GL_UNSIGNED_BYTE, textureData);
    std::free(textureData);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
}

// The update timer keeps the view until the timer is stopped, so the view
// only ever goes once its timer can no longer fire.
EGLView::~EGLView()
{
    viewUpdateTimer = nullptr;
    if (context) {
        EAGLContext::setCurrentContext(context);
        destroyBuffers();
        if (textureID)
            glDeleteTextures(1, &textureID);
        textureID = 0;
        EAGLContext::setCurrentContext(nullptr);
        context.reset();
    }
    degradingTimer.reset();
}
