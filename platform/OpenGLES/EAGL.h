#pragma once
// Rendering contexts for OpenGL ES, and the drawables they render into.

#include "CoreGraphics/CGGeometry.h"
#include "Foundation/NSString.h"

#include <GLES/gl.h>
#include <GLES/glext.h>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class CAEAGLLayer;

enum EAGLRenderingAPI {
    kEAGLRenderingAPIOpenGLES1 = 1,
    kEAGLRenderingAPIOpenGLES2 = 2,
};

// Keys and values of a CAEAGLLayer's drawable properties.
extern NSString* const kEAGLDrawablePropertyRetainedBacking;
extern NSString* const kEAGLDrawablePropertyColorFormat;
extern NSString* const kEAGLColorFormatRGBA8;
extern NSString* const kEAGLColorFormatRGB565;

class EAGLContext : public NSObject {
public:
    EAGLContext();
    // No context when the API is not available; the reason is noted for
    // whoever asked (Foundation/InitFailure.h).
    bool initWithAPI(EAGLRenderingAPI api);
    EAGLRenderingAPI API() const { return api_; }

    // Makes the context current on the calling thread (none: no context current).
    static bool setCurrentContext(EAGLContext* context);
    static EAGLContext* currentContext();

    // Gives the bound renderbuffer storage of the layer's size, in the colour
    // format of its drawable properties, and ties it to the layer.
    bool renderbufferStorage(GLenum target, CAEAGLLayer* drawable);
    // Shows the bound renderbuffer in the layer it is tied to.
    bool presentRenderbuffer(GLenum target);

    struct Host;   // the EGL objects behind the context, known only to platform code
    const Host* host() const;

protected:
    ~EAGLContext() override;

private:
    CAEAGLLayer* layerOf(GLuint renderbuffer) const;
    void readRenderbuffer(GLuint renderbuffer, GLsizei width, GLsizei height, std::uint8_t* pixels);

    EAGLRenderingAPI api_ = kEAGLRenderingAPIOpenGLES1;
    std::unique_ptr<Host> host_;
    void followDrawableSize(const CAEAGLLayer* drawable, GLsizei width, GLsizei height);
    std::vector<std::pair<GLuint, Ref<CAEAGLLayer>>> drawables_;
    // The size last given to each layer's renderbuffer.
    struct DrawableSize {
        CGSize points;
        GLsizei width = 0;   // pixels
        GLsizei height = 0;
    };
    std::vector<std::pair<const CAEAGLLayer*, DrawableSize>> drawableSizes_;
    GLuint readFramebuffer_ = 0;   // for presenting a renderbuffer that is not attached
    std::vector<std::uint8_t> rowSwap_;
};
