/*
 * Creates OpenGL ES contexts on EGL and shows their drawings by reading the pixels back into a
 * layer's image. A context takes over its EGL objects only after every step of creation, including
 * a trial run as the current context, has succeeded. From then on the order is to make it current,
 * bind a renderbuffer, give it storage from a layer, draw, and present; storage and presentation
 * refuse to work unless the context is current. A reference kept per thread records which context
 * that is and has to stay in step with EGL's own idea of it.
 */
#include "OpenGLES/EAGL.h"

#include "Foundation/NSDictionary.h"
#include "OpenGLES/EGLConnection.h"
#include "QuartzCore/CAEAGLLayer.h"
#include "backend/Report.h"

#include <algorithm>
#include <cstring>

NSString* const kEAGLDrawablePropertyRetainedBacking = NSString::literal("EAGLDrawablePropertyRetainedBacking");
NSString* const kEAGLDrawablePropertyColorFormat = NSString::literal("EAGLDrawablePropertyColorFormat");
NSString* const kEAGLColorFormatRGBA8 = NSString::literal("EAGLColorFormatRGBA8");
NSString* const kEAGLColorFormatRGB565 = NSString::literal("EAGLColorFormatRGB565");

// Owns the EGL objects and can be destroyed half built, which initWithAPI relies on when it
// returns early. The connection must be set first, because the destructor takes the display from
// it.
struct EAGLContext::Host {
    std::shared_ptr<eagl::EGLConnection> connection;
    EGLContext context = EGL_NO_CONTEXT;
    EGLSurface surface = EGL_NO_SURFACE;   // a 1 x 1 pbuffer where contexts need one

    ~Host()
    {
        EGLDisplay display = connection->display();
        // EGL puts off destroying a context that is still current, so it is released from this
        // thread first.
        if (eglGetCurrentContext() == context)
            eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        if (surface != EGL_NO_SURFACE)
            eglDestroySurface(display, surface);
        if (context != EGL_NO_CONTEXT)
            eglDestroyContext(display, context);
    }

    bool makeCurrent() const
    {
        return eglMakeCurrent(connection->display(), surface, surface, context) == EGL_TRUE;
    }
};

namespace {

// The context current on this thread; it keeps a reference, as EAGL does.
Ref<EAGLContext>& currentOnThisThread()
{
    thread_local Ref<EAGLContext> current;
    return current;
}

// Asks the driver of whichever context is current, so a context must be current before the call.
bool hasGLExtension(const char* name)
{
    return eagl::hasExtension(reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS)), name);
}

void reportUnavailable(EAGLRenderingAPI api, const std::string& reason)
{
    backend::reportError(std::string(api == kEAGLRenderingAPIOpenGLES1 ? "OpenGL ES 1.1" : "OpenGL ES 2.0") +
                         " through EGL is not available: " + reason);
}

// Anything other than an explicit RGB565 gives RGBA8: no properties, no such key, a value that is
// not a string, or another format name.
GLenum colorFormatOf(const CAEAGLLayer* layer)
{
    NSDictionary* properties = layer->drawableProperties();
    auto* format = properties ? dynamic_cast<NSString*>(properties->objectForKey(kEAGLDrawablePropertyColorFormat))
                              : nullptr;
    if (format && format->isEqualToString(kEAGLColorFormatRGB565))
        return GL_RGB565_OES;
    return GL_RGBA8_OES;
}

GLuint boundRenderbuffer()
{
    GLint name = 0;
    glGetIntegerv(GL_RENDERBUFFER_BINDING_OES, &name);
    return static_cast<GLuint>(name);
}

}

// On failure host_ is not touched, so a context that never succeeded has none and
// setCurrentContext turns it down. An unknown API value fails without a report.
bool EAGLContext::initWithAPI(EAGLRenderingAPI api)
{
    if (!NSObject::init())
        return false;
    if (api != kEAGLRenderingAPIOpenGLES1 && api != kEAGLRenderingAPIOpenGLES2)
        return false;
    api_ = api;

    std::string failure;
    auto connection = eagl::EGLConnection::shared(failure);
    if (!connection) {
        reportUnavailable(api, failure);
        return false;
    }
    // From here on, each early return destroys the host and with it the EGL objects made so far.
    auto host = std::make_unique<Host>();
    host->connection = connection;
    EGLDisplay display = connection->display();

    // The bound API is a setting of the calling thread and decides what kind of context
    // eglCreateContext makes, so this comes first.
    if (!eglBindAPI(EGL_OPENGL_ES_API)) {
        reportUnavailable(api, eagl::describeFailure("eglBindAPI"));
        return false;
    }
    const EGLint renderable = api == kEAGLRenderingAPIOpenGLES1 ? EGL_OPENGL_ES_BIT : EGL_OPENGL_ES2_BIT;
    // The surface type is given even when no surface is needed: left out, EGL would ask for window
    // support by default. The colour sizes are minimums.
    const EGLint configAttributes[] = {
        EGL_RENDERABLE_TYPE, renderable,
        EGL_SURFACE_TYPE, connection->surfaceless() ? 0 : EGL_PBUFFER_BIT,
        EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8,
        EGL_NONE,
    };
    EGLConfig config = nullptr;
    EGLint configs = 0;
    // The call can succeed and still match nothing, so the count is checked too. EGL then has no
    // error to describe, which is why that case has its own message.
    if (!eglChooseConfig(display, configAttributes, &config, 1, &configs) || configs < 1) {
        reportUnavailable(api, configs < 1 && eglGetError() == EGL_SUCCESS
                                   ? std::string("eglChooseConfig found no configuration")
                                   : eagl::describeFailure("eglChooseConfig"));
        return false;
    }
    const EGLint contextAttributes[] = {EGL_CONTEXT_CLIENT_VERSION, api == kEAGLRenderingAPIOpenGLES1 ? 1 : 2,
                                        EGL_NONE};
    host->context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttributes);
    if (host->context == EGL_NO_CONTEXT) {
        reportUnavailable(api, eagl::describeFailure("eglCreateContext"));
        return false;
    }
    if (!connection->surfaceless()) {
        const EGLint pbufferAttributes[] = {EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE};
        host->surface = eglCreatePbufferSurface(display, config, pbufferAttributes);
        if (host->surface == EGL_NO_SURFACE) {
            reportUnavailable(api, eagl::describeFailure("eglCreatePbufferSurface"));
            return false;
        }
    }

    // The framebuffer objects are where everything is drawn: without them the
    // context is of no use. Check on the new context, then put back the old one.
    EGLContext previousContext = eglGetCurrentContext();
    // Draw and read surfaces are saved separately because they may differ.
    EGLSurface previousDraw = eglGetCurrentSurface(EGL_DRAW);
    EGLSurface previousRead = eglGetCurrentSurface(EGL_READ);
    if (!host->makeCurrent()) {
        reportUnavailable(api, eagl::describeFailure("eglMakeCurrent"));
        return false;
    }
    // Framebuffer objects are part of OpenGL ES 2.0 itself; only 1.1 has them as an extension.
    const bool framebufferObjects = api != kEAGLRenderingAPIOpenGLES1 || hasGLExtension("GL_OES_framebuffer_object");
    // Done before the result is examined, so the caller's context returns on failure as well. With
    // no previous context the new one is released, since currentOnThisThread does not know about
    // it.
    if (previousContext != EGL_NO_CONTEXT)
        eglMakeCurrent(display, previousDraw, previousRead, previousContext);
    else
        eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (!framebufferObjects) {
        reportUnavailable(api, "the driver lacks GL_OES_framebuffer_object");
        return false;
    }
    host_ = std::move(host);
    return true;
}

EAGLContext::EAGLContext() = default;

// The framebuffer name belongs to this context, which must therefore be current to delete it. The
// host is destroyed after this body and releases the context again.
EAGLContext::~EAGLContext()
{
    if (host_ && readFramebuffer_ && host_->makeCurrent())
        glDeleteFramebuffersOES(1, &readFramebuffer_);
}

bool EAGLContext::setCurrentContext(EAGLContext* context)
{
    Ref<EAGLContext>& current = currentOnThisThread();
    if (!context) {
        // EGL lets go of the context while the reference still holds it; clearing the reference
        // may destroy the context.
        if (current && current->host_)
            eglMakeCurrent(current->host_->connection->display(), EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        current = nullptr;
        return true;
    }
    // When this fails, the thread's reference is left as it was.
    if (!context->host_ || !context->host_->makeCurrent())
        return false;
    if (current != context)
        current = Ref<EAGLContext>(context);
    return true;
}

EAGLContext* EAGLContext::currentContext()
{
    return currentOnThisThread();
}

// May be called again for the same renderbuffer, for instance after the layer was resized; the old
// contents are then lost. Fractions of the layer's size are cut off, so a width of 320.5 gives 320
// pixels.
bool EAGLContext::renderbufferStorage(GLenum target, CAEAGLLayer* drawable)
{
    if (target != GL_RENDERBUFFER_OES || !drawable || currentContext() != this)
        return false;
    const GLuint renderbuffer = boundRenderbuffer();
    if (!renderbuffer)
        return false;
    const CGRect bounds = drawable->bounds();
    const auto width = static_cast<GLsizei>(bounds.size.width);
    const auto height = static_cast<GLsizei>(bounds.size.height);
    glRenderbufferStorageOES(GL_RENDERBUFFER_OES, colorFormatOf(drawable), width, height);

    // Each renderbuffer has at most one entry, so a second call moves it to the new layer. Entries
    // last as long as the context and keep their layers alive.
    auto tied = std::find_if(drawables_.begin(), drawables_.end(),
                             [&](const auto& entry) { return entry.first == renderbuffer; });
    if (tied != drawables_.end())
        tied->second = Ref<CAEAGLLayer>(drawable);
    else
        drawables_.emplace_back(renderbuffer, Ref<CAEAGLLayer>(drawable));

    // The storage call has no result of its own, so the size is read back to see whether the
    // driver accepted it. The tie to the layer remains even when this returns false.
    GLint storedWidth = 0;
    GLint storedHeight = 0;
    glGetRenderbufferParameterivOES(GL_RENDERBUFFER_OES, GL_RENDERBUFFER_WIDTH_OES, &storedWidth);
    glGetRenderbufferParameterivOES(GL_RENDERBUFFER_OES, GL_RENDERBUFFER_HEIGHT_OES, &storedHeight);
    return width > 0 && height > 0 && storedWidth == width && storedHeight == height;
}

// Gives null for name 0 as well, because renderbufferStorage never records an entry without a
// bound renderbuffer.
CAEAGLLayer* EAGLContext::layerOf(GLuint renderbuffer) const
{
    for (const auto& [name, layer] : drawables_)
        if (name == renderbuffer)
            return layer;
    return nullptr;
}

bool EAGLContext::presentRenderbuffer(GLenum target)
{
    if (target != GL_RENDERBUFFER_OES || currentContext() != this)
        return false;
    const GLuint renderbuffer = boundRenderbuffer();
    CAEAGLLayer* layer = layerOf(renderbuffer);
    if (!layer)
        return false;
    GLint width = 0;
    GLint height = 0;
    glGetRenderbufferParameterivOES(GL_RENDERBUFFER_OES, GL_RENDERBUFFER_WIDTH_OES, &width);
    glGetRenderbufferParameterivOES(GL_RENDERBUFFER_OES, GL_RENDERBUFFER_HEIGHT_OES, &height);
    if (width <= 0 || height <= 0)
        return false;
    // Bytes red, green, blue, alpha, as OpenGL ES reads them back; the image
    // the layer shows is filled again in place by every presentation.
    constexpr CGBitmapInfo readBack = kCGImageAlphaPremultipliedLast | kCGBitmapByteOrderDefault;
    // The existing image is reused only if size, layout and row length all match. Rows must be
    // exactly width * 4 bytes, because glReadPixels writes them one after another without padding.
    CGImage* contents = layer->contents();
    if (!contents || CGImageGetWidth(contents) != static_cast<std::size_t>(width) ||
        CGImageGetHeight(contents) != static_cast<std::size_t>(height) || CGImageGetBitmapInfo(contents) != readBack ||
        CGImageGetBytesPerRow(contents) != static_cast<std::size_t>(width) * 4) {
        Ref<CGImage> made = CGImageCreateCleared(static_cast<std::size_t>(width), static_cast<std::size_t>(height), readBack);
        if (!made)
            return false;
        // The plain pointer is taken before the reference moves into the layer and leaves made
        // empty.
        contents = made;
        layer->setContents(std::move(made));
    }
    std::uint8_t* pixels = contents->mutablePixels();
    const std::size_t stride = CGImageGetBytesPerRow(contents);

    // Read from the bound framebuffer when the renderbuffer is its colour
    // attachment (as it is after drawing); otherwise through one of our own.
    GLint framebuffer = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_OES, &framebuffer);
    GLint attached = 0;
    if (framebuffer) {
        // The type is asked first because a texture may carry the same number as the renderbuffer,
        // and an empty attachment has no name to ask for.
        GLint type = 0;
        glGetFramebufferAttachmentParameterivOES(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES,
                                                 GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE_OES, &type);
        if (type == GL_RENDERBUFFER_OES)
            glGetFramebufferAttachmentParameterivOES(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES,
                                                     GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME_OES, &attached);
    }
    // Attached stays 0 when no framebuffer is bound or its attachment is not a renderbuffer, and
    // the renderbuffer is not 0 here, so those cases go through our own. With renderbuffer 7
    // bound, an attachment of 7 is read directly and one of 5 is not.
    const bool throughOwn = static_cast<GLuint>(attached) != renderbuffer;
    if (throughOwn) {
        // Made at the first need and kept for later presentations; the destructor deletes it.
        if (!readFramebuffer_)
            glGenFramebuffersOES(1, &readFramebuffer_);
        glBindFramebufferOES(GL_FRAMEBUFFER_OES, readFramebuffer_);
        glFramebufferRenderbufferOES(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_RENDERBUFFER_OES, renderbuffer);
    }
    // OpenGL ES allows RGBA with unsigned bytes for these colour formats, so an RGB565
    // renderbuffer also arrives as four bytes per pixel. The call waits until the drawing is
    // finished.
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    // Puts the program's framebuffer back, or its next drawing would go into ours.
    if (throughOwn)
        glBindFramebufferOES(GL_FRAMEBUFFER_OES, static_cast<GLuint>(framebuffer));

    // OpenGL ES reads the bottom row first; a layer's row 0 is its top.
    rowSwap_.resize(stride);
    // Swaps rows from the outside in: of 5 rows, 0 and 4 change places, then 1 and 3, and row 2
    // stays. The height is known to be positive, so subtracting 1 cannot wrap around.
    for (std::size_t top = 0, bottom = static_cast<std::size_t>(height) - 1; top < bottom; ++top, --bottom) {
        std::memcpy(rowSwap_.data(), pixels + top * stride, stride);
        std::memcpy(pixels + top * stride, pixels + bottom * stride, stride);
        std::memcpy(pixels + bottom * stride, rowSwap_.data(), stride);
    }
    // A reused image is changed in place without a call to setContents, so the new picture has to
    // be announced here.
    CALayer::setNeedsComposite();
    return true;
}
