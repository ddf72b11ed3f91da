#pragma once
// The view the cube is drawn on: it owns the OpenGL ES context and the drawing
// surface, sets up the camera, and on every tick of its update timer advances
// the spin and draws a frame.

#include "Foundation/NSTimer.h"
#include "OpenGLES/EAGL.h"
#include "UIKit/IBClass.h"
#include "UIKit/UIImage.h"
#include "UIKit/UIView.h"

#include "MachTimer.h"

#include <cstdint>

class EGLView : public UIView {
public:
    Class layerClass() const override;
    bool initWithCoder(NSCoder* coder) override;
    bool initWithFrame(CGRect frame) override;
    void layoutSubviews() override;
    void drawRect(CGRect rect) override;

    bool createBuffers();
    void destroyBuffers();

    void setupView();
    void renderEAGL();

    void updateView();
    void setCurrentSpinVector(CGPoint spinVector);
    float zoomFactor() const { return zoomFactor_; }
    void setZoomFactor(float zoomFactor) { zoomFactor_ = zoomFactor; }

    // 2 raised to the number of significant bits of the count (2 for 0).
    std::int32_t nearestPowerOfTwo(std::int32_t count);
    // The image, stretched over a texture of power-of-two sides, becomes the
    // cube's texture. The context must be current.
    void setCubeTexture(UIImage* image);

    // The cube: edge 2 about the origin, one strip of four vertices a face,
    // each vertex s, t, x, y, z; and the strips' indices.
    static const GLfloat vertices[24 * 5];
    static const GLubyte elements[24];

protected:
    ~EGLView() override;   // dealloc

    // Spin, in points per millisecond, and rotation, whose length is the angle
    // in degrees and whose components, swapped, are the axis.
    CGPoint currentSpinVector{};
    float zoomFactor_{};   // the zoomFactor property
    Ref<EAGLContext> context;
    GLuint viewRenderbuffer{};
    GLuint viewFramebuffer{};
    GLuint depthRenderbuffer{};
    GLuint textureID{};
    NSTimer* viewUpdateTimer{};   // the run loop keeps it, and it keeps the view
    double viewUpdateTimerInterval{};
    CGPoint currentSpinRotation{};
    Ref<MachTimer> degradingTimer;

private:
    void wrapSpinRotation();

    static const IBClass& interfaceBuilder;
};
