#pragma once
// A layer whose pixels come from an OpenGL ES renderbuffer, presented by an
// EAGLContext (see OpenGLES/EAGL.h).

#include "Foundation/NSDictionary.h"
#include "QuartzCore/CALayer.h"

class CAEAGLLayer : public CALayer {
public:
    NSDictionary* drawableProperties() const { return drawableProperties_; }
    void setDrawableProperties(Ref<NSDictionary> properties) { drawableProperties_ = std::move(properties); }

    // Its pixels are only ever presented, never drawn.
    void display() override {}

protected:
    ~CAEAGLLayer() override = default;

private:
    Ref<NSDictionary> drawableProperties_;
};
