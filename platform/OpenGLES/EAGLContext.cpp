/*
 * Implements EAGL contexts on top of EGL, showing what they draw by copying it back into ordinary
 * images. Each context owns a Host with its EGL objects and framebuffer functions, and each thread
 * records which context is current. The calls go in order: initWithAPI, setCurrentContext, bind a
 * renderbuffer, renderbufferStorage to size it from a layer and tie the two, draw, then
 * presentRenderbuffer with that renderbuffer bound. Presenting reads the pixels, flips them and
 * leaves them as the layer's contents. Both renderbuffer calls refuse unless their context is the
 * calling thread's current one.
 */
#include "OpenGLES/EAGL.h"

#include "Foundation/InitFailure.h"
#include "Foundation/NSDictionary.h"
#include "OpenGLES/EGLConnection.h"
#include "OpenGLES/EntryPoints.h"
#include "QuartzCore/CAEAGLLayer.h"
#include "QuartzCore/ContentsScale.h"
#include "backend/KeepCurrentEGLContext.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

NSString* const kEAGLDrawablePropertyRetainedBacking = NSString::literal("EAGLDrawablePropertyRetainedBacking");
NSString* const kEAGLDrawablePropertyColorFormat = NSString::literal("EAGLDrawablePropertyColorFormat");
NSString* const kEAGLColorFormatRGBA8 = NSString::literal("EAGLColorFormatRGBA8");
NSString* const kEAGLColorFormatRGB565 = NSString::literal("EAGLColorFormatRGB565");

// Owns the EGL objects of one context. The shared connection is a member, so the display stays
// open until the destructor's body has destroyed the surface and the context on it.
struct EAGLContext::Host {
    std::shared_ptr<eagl::EGLConnection> connection;
    eagl::ServingGL serving = eagl::ServingGL::openGLES1;
    EGLContext context = EGL_NO_CONTEXT;
    EGLSurface surface = EGL_NO_SURFACE;   // a 1 x 1 pbuffer where contexts need one
    eagl::EntryPoints entryPoints;

    Host(std::shared_ptr<eagl::EGLConnection> connection, eagl::ServingGL serving)
        : connection(std::move(connection)), serving(serving)
    {
    }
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
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    bool makeCurrent() const
    {
        // The surface serves for both drawing and reading, and is EGL_NO_SURFACE on a surfaceless
        // connection. It only satisfies EGL: the drawing itself goes to framebuffer objects.
        return eglMakeCurrent(connection->display(), surface, surface, context) == EGL_TRUE;
    }

    // A context that `serving` serves, ready to draw; none, with the reason in `failure`.
    static std::unique_ptr<Host> open(std::shared_ptr<eagl::EGLConnection> connection, eagl::ServingGL serving,
                                      std::string& failure)
    {
        auto host = std::make_unique<Host>(std::move(connection), serving);
        // If either step fails, the half-built host is destroyed on return, and its destructor
        // releases whatever create had made.
        if (!host->create(failure) || !host->findEntryPoints(failure))
            return nullptr;
        return host;
    }

private:
    bool create(std::string& failure)
    {
        const bool desktop = serving == eagl::ServingGL::desktopCompatibility;
        // The bound API is per-thread state that decides which kind of context eglCreateContext
        // makes, so it has to be set before that call.
        if (!eglBindAPI(desktop ? EGL_OPENGL_API : EGL_OPENGL_ES_API))
            return fail("eglBindAPI", failure);
        EGLDisplay display = connection->display();
        const EGLint renderable = desktop ? EGL_OPENGL_BIT
                                : serving == eagl::ServingGL::openGLES1 ? EGL_OPENGL_ES_BIT
                                                                         : EGL_OPENGL_ES2_BIT;
        // The surface type is given even when no surface is needed: left out, EGL would default to
        // configurations that can draw to windows, while a mask of 0 accepts any.
        const EGLint configAttributes[] = {
            EGL_RENDERABLE_TYPE, renderable,
            EGL_SURFACE_TYPE, connection->surfaceless() ? 0 : EGL_PBUFFER_BIT,
            EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8,
            EGL_NONE,
        };
        EGLConfig config = nullptr;
        EGLint configs = 0;
        if (!eglChooseConfig(display, configAttributes, &config, 1, &configs))
            return fail("eglChooseConfig", failure);
        // eglChooseConfig also succeeds when nothing matches, so the count needs its own check.
        if (configs < 1) {
            failure = "eglChooseConfig found no configuration";
            return false;
        }
        // Desktop OpenGL asks for no version: the default is the compatibility profile.
        const EGLint esAttributes[] = {EGL_CONTEXT_CLIENT_VERSION, serving == eagl::ServingGL::openGLES1 ? 1 : 2,
                                       EGL_NONE};
        const EGLint noAttributes[] = {EGL_NONE};
        context = eglCreateContext(display, config, EGL_NO_CONTEXT, desktop ? noAttributes : esAttributes);
        if (context == EGL_NO_CONTEXT)
            return fail("eglCreateContext", failure);
        if (!connection->surfaceless()) {
            const EGLint pbufferAttributes[] = {EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE};
            surface = eglCreatePbufferSurface(display, config, pbufferAttributes);
            if (surface == EGL_NO_SURFACE)
                return fail("eglCreatePbufferSurface", failure);
        }
        return true;
    }

    // The framebuffer objects are where everything is drawn: without them the
    // context is of no use. They are looked for on the new context, with the
    // one current before put back after.
    bool findEntryPoints(std::string& failure)
    {
        backend::KeepCurrentEGLContext before(connection->display());
        // The lookup asks glGetString what the driver offers, and that answers only for a current
        // context.
        if (!makeCurrent())
            return fail("eglMakeCurrent", failure);
        std::optional<eagl::EntryPoints> found = eagl::EntryPoints::resolve(serving, failure);
        if (!found)
            return false;
        entryPoints = *found;
        return true;
    }

    static bool fail(const char* call, std::string& failure)
    {
        // Has to run straight after the failed call, since another EGL call would replace the
        // error code that describeFailure reads.
        failure = eagl::describeFailure(call);
        return false;
    }
};

namespace {

// The context current on this thread; it keeps a reference, as EAGL does.
Ref<EAGLContext>& currentOnThisThread()
{
    // Because this is a counted reference, a context that its owner releases while current lives
    // on until the thread switches to another, sets none or ends.
    thread_local Ref<EAGLContext> current;
    return current;
}

const char* nameOf(EAGLRenderingAPI api)
{
    return api == kEAGLRenderingAPIOpenGLES1 ? "OpenGL ES 1.1" : "OpenGL ES 2.0";
}

// RGBA8 is the answer for everything but an explicit RGB565: no properties, no such key, a value
// that is not a string, or a format not known here.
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

// The image a layer shows presented pixels in: its contents, when they are
// of the size and the layout that OpenGL reads back (bytes red, green, blue,
// alpha), filled again in place by every presentation; otherwise a new one.
CGImage* readBackImageOf(CAEAGLLayer* layer, std::size_t width, std::size_t height)
{
    constexpr CGBitmapInfo readBack = kCGImageAlphaPremultipliedLast | kCGBitmapByteOrderDefault;
    CGImage* contents = layer->contents();
    // The stride has to match too, because glReadPixels at its default packing writes RGBA rows
    // with no gap: 320 pixels take 1280 bytes. An image with padded rows would come out skewed.
    if (contents && CGImageGetWidth(contents) == width && CGImageGetHeight(contents) == height &&
        CGImageGetBitmapInfo(contents) == readBack && CGImageGetBytesPerRow(contents) == width * 4)
        return contents;
    Ref<CGImage> made = CGImageCreateCleared(width, height, readBack);
    // Taken before the move below empties `made`. The caller gets a borrowed pointer, or null if
    // no image could be made, in which case the layer keeps its old contents.
    contents = made;
    if (made)
        layer->setContents(std::move(made));
    return contents;
}

// Swaps rows from the outside in: with 5 rows, 0 and 4 change places, then 1 and 3, and row 2
// stays. The height must be at least 1, since height - 1 would wrap around at 0;
// presentRenderbuffer returns early for such sizes. The caller keeps `rowSwap` between frames, so
// a steady size needs no new allocation.
void flipRows(std::uint8_t* pixels, std::size_t stride, std::size_t height, std::vector<std::uint8_t>& rowSwap)
{
    rowSwap.resize(stride);
    for (std::size_t top = 0, bottom = height - 1; top < bottom; ++top, --bottom) {
        std::memcpy(rowSwap.data(), pixels + top * stride, stride);
        std::memcpy(pixels + top * stride, pixels + bottom * stride, stride);
        std::memcpy(pixels + bottom * stride, rowSwap.data(), stride);
    }
}

// The first way that makes a context, or none, with why each way failed.
std::unique_ptr<EAGLContext::Host> openHost(EAGLRenderingAPI api, std::string& failure)
{
    const std::vector<eagl::ServingGL> ways = eagl::servingGLToTry(api, failure);
    if (ways.empty())
        return nullptr;
    auto connection = eagl::EGLConnection::shared(failure);
    if (!connection)
        return nullptr;
    // Reasons pile up in `failure`, joined by "; ", in the order the ways were tried. The text
    // remains even when a later way succeeds, so only a null result makes it meaningful.
    for (const eagl::ServingGL way : ways) {
        std::string why;
        if (auto host = EAGLContext::Host::open(connection, way, why))
            return host;
        if (!failure.empty())
            failure += "; ";
        // OpenGL ES is what the message names already; desktop OpenGL says it is the other way.
        if (way == eagl::ServingGL::desktopCompatibility)
            failure += std::string("through ") + eagl::describe(way) + ": ";
        failure += why;
    }
    return nullptr;
}

}

bool EAGLContext::initWithAPI(EAGLRenderingAPI api)
{
    if (!NSObject::init())
        return false;
    // An unknown API value fails without a noted reason; one is noted only when EGL could not
    // provide a known API.
    if (api != kEAGLRenderingAPIOpenGLES1 && api != kEAGLRenderingAPIOpenGLES2)
        return false;
    api_ = api;
    std::string failure;
    host_ = openHost(api, failure);
    if (!host_)
        foundation::noteInitFailure(std::string(nameOf(api)) + " through EGL is not available: " + failure);
    return host_ != nullptr;
}

EAGLContext::EAGLContext() = default;

EAGLContext::~EAGLContext()
{
    // The read framebuffer is the one OpenGL object this class makes for itself, so without it
    // there is nothing to delete by hand.
    if (!host_ || !readFramebuffer_)
        return;
    backend::KeepCurrentEGLContext before(host_->connection->display());
    // Deleting needs this context current, and the function comes from its own entry points: the
    // exported glDeleteFramebuffersOES would look up the thread's recorded context, which may be
    // another or none. The earlier context is put back when this body ends, before host_ is
    // destroyed.
    if (host_->makeCurrent())
        host_->entryPoints.DeleteFramebuffers(1, &readFramebuffer_);
}

bool EAGLContext::setCurrentContext(EAGLContext* context)
{
    Ref<EAGLContext>& current = currentOnThisThread();
    if (!context) {
        // The display to release on comes from the recorded context, so this has to happen before
        // the reference is dropped, which may destroy it.
        if (current && current->host_)
            eglMakeCurrent(current->host_->connection->display(), EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        current = nullptr;
        return true;
    }
    // On failure the thread's record stays as it was.
    if (!context->host_ || !context->host_->makeCurrent())
        return false;
    // EGL has already switched by now, so if this drops the last reference to the old context,
    // that one is no longer current when it is destroyed.
    if (current != context)
        current = Ref<EAGLContext>(context);
    return true;
}

EAGLContext* EAGLContext::currentContext()
{
    return currentOnThisThread();
}

bool EAGLContext::renderbufferStorage(GLenum target, CAEAGLLayer* drawable)
{
    if (target != GL_RENDERBUFFER_OES || !drawable || currentContext() != this)
        return false;
    const GLuint renderbuffer = boundRenderbuffer();
    if (!renderbuffer)
        return false;
    // The layer's size in pixels: its points at its scale.
    const CGRect bounds = drawable->bounds();
    const CGFloat scale = drawable->contentsScale();
    // At scale 1 the cast simply drops a fraction, so 320.5 points give 320 pixels; other scales
    // leave the rounding to pixelsFor.
    const auto width = static_cast<GLsizei>(scale == 1 ? bounds.size.width : qc::pixelsFor(bounds.size.width, scale));
    const auto height = static_cast<GLsizei>(scale == 1 ? bounds.size.height : qc::pixelsFor(bounds.size.height, scale));
    glRenderbufferStorageOES(GL_RENDERBUFFER_OES, colorFormatOf(drawable), width, height);
    followDrawableSize(drawable, width, height);

    auto tied = std::find_if(drawables_.begin(), drawables_.end(),
                             [&](const auto& entry) { return entry.first == renderbuffer; });
    // Entries are unique by renderbuffer name: a repeated call moves the renderbuffer to the new
    // layer. The reference keeps the layer alive for later presentations.
    if (tied != drawables_.end())
        tied->second = Ref<CAEAGLLayer>(drawable);
    else
        drawables_.emplace_back(renderbuffer, Ref<CAEAGLLayer>(drawable));

    GLint storedWidth = 0;
    GLint storedHeight = 0;
    glGetRenderbufferParameterivOES(GL_RENDERBUFFER_OES, GL_RENDERBUFFER_WIDTH_OES, &storedWidth);
    glGetRenderbufferParameterivOES(GL_RENDERBUFFER_OES, GL_RENDERBUFFER_HEIGHT_OES, &storedHeight);
    // Reading the size back shows whether storage was really allocated, without taking the error
    // flag that the application may want to read with glGetError. Empty sizes count as failure,
    // though the tie and the size are recorded by then.
    return width > 0 && height > 0 && storedWidth == width && storedHeight == height;
}

// A drawable made again at another scale, the same size in points (the
// screen's scale changed under the application, which sized its viewport
// once, to the whole drawable), keeps a viewport that covers the whole of
// it. A drawable resized in points keeps the viewport the application set.
void EAGLContext::followDrawableSize(const CAEAGLLayer* drawable, GLsizei width, GLsizei height)
{
    const DrawableSize now{drawable->bounds().size, width, height};
    auto known = std::find_if(drawableSizes_.begin(), drawableSizes_.end(),
                              [&](const auto& entry) { return entry.first == drawable; });
    if (known == drawableSizes_.end()) {
        drawableSizes_.emplace_back(drawable, now);
        return;
    }
    // Has to be a copy, because the next line overwrites the entry it comes from.
    const DrawableSize before = known->second;
    known->second = now;
    // Only a change in pixels with the points unchanged goes further. For example, a layer of 320
    // x 480 points that goes from 320 x 480 to 640 x 960 pixels has a viewport of (0, 0, 320, 480)
    // replaced by (0, 0, 640, 960).
    if (!CGSizeEqualToSize(before.points, now.points) || (before.width == width && before.height == height))
        return;
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    // A viewport that covered just a part, or was offset, was the application's choice and is left
    // alone.
    if (viewport[0] == 0 && viewport[1] == 0 && viewport[2] == before.width && viewport[3] == before.height)
        glViewport(0, 0, width, height);
}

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
    // This also covers the case of no bound renderbuffer: its name is 0, which renderbufferStorage
    // never ties to a layer.
    if (!layer)
        return false;
    GLint width = 0;
    GLint height = 0;
    // The size comes from the renderbuffer and not the layer, which may have been resized since
    // the storage was made.
    glGetRenderbufferParameterivOES(GL_RENDERBUFFER_OES, GL_RENDERBUFFER_WIDTH_OES, &width);
    glGetRenderbufferParameterivOES(GL_RENDERBUFFER_OES, GL_RENDERBUFFER_HEIGHT_OES, &height);
    if (width <= 0 || height <= 0)
        return false;
    CGImage* contents = readBackImageOf(layer, static_cast<std::size_t>(width), static_cast<std::size_t>(height));
    if (!contents)
        return false;
    readRenderbuffer(renderbuffer, width, height, contents->mutablePixels());
    // OpenGL reads the bottom row first; a layer's row 0 is its top.
    flipRows(contents->mutablePixels(), CGImageGetBytesPerRow(contents), static_cast<std::size_t>(height), rowSwap_);
    // When the image is reused its pixels change in place and setContents is not called, so the
    // redraw has to be asked for here.
    CALayer::setNeedsComposite();
    return true;
}

void EAGLContext::readRenderbuffer(GLuint renderbuffer, GLsizei width, GLsizei height, std::uint8_t* pixels)
{
    // Read from the bound framebuffer when the renderbuffer is its colour
    // attachment (as it is after drawing); otherwise through one of our own.
    GLint framebuffer = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_OES, &framebuffer);
    GLint attached = 0;
    // With no framebuffer object bound there is no attachment to ask about, and the query would
    // raise an OpenGL error.
    if (framebuffer) {
        GLint type = 0;
        glGetFramebufferAttachmentParameterivOES(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES,
                                                 GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE_OES, &type);
        // Textures and renderbuffers are numbered separately, so texture 3 must not be taken for
        // renderbuffer 3. In that case `attached` stays 0, which matches no tied renderbuffer.
        if (type == GL_RENDERBUFFER_OES)
            glGetFramebufferAttachmentParameterivOES(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES,
                                                     GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME_OES, &attached);
    }
    const bool throughOwn = static_cast<GLuint>(attached) != renderbuffer;
    if (throughOwn) {
        // Made on first need, kept for later presentations and deleted by the destructor. The
        // attachment is set each time, as the renderbuffer may differ.
        if (!readFramebuffer_)
            glGenFramebuffersOES(1, &readFramebuffer_);
        glBindFramebufferOES(GL_FRAMEBUFFER_OES, readFramebuffer_);
        glFramebufferRenderbufferOES(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_RENDERBUFFER_OES, renderbuffer);
    }
    // Waits for the drawing issued so far, so the pixels are complete without a glFinish. RGB565
    // storage is widened to four bytes a pixel here as well.
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    // The application's own binding is put back, so presenting does not redirect its next drawing.
    if (throughOwn)
        glBindFramebufferOES(GL_FRAMEBUFFER_OES, static_cast<GLuint>(framebuffer));
}

const EAGLContext::Host* EAGLContext::host() const
{
    return host_.get();
}

eagl::ServingGL eagl::servingGLOf(const EAGLContext& context)
{
    // A context whose initWithAPI failed has no host and is reported as OpenGL ES 1.
    return context.host() ? context.host()->serving : ServingGL::openGLES1;
}

const eagl::EntryPoints* eagl::currentEntryPoints()
{
    // Goes by the thread's EAGL record, not by what EGL has current. The pointer leads into the
    // context's Host and is good only while that context lives; on null the exported functions
    // return without drawing.
    const EAGLContext* current = currentOnThisThread();
    return current && current->host() ? &current->host()->entryPoints : nullptr;
}
