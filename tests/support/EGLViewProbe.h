#pragma once
// The cube view with its fields in the open, for tests to set and read.

#include "EGLView.h"
#include "TestCoder.h"

class EGLViewProbe : public EGLView {
public:
    using EGLView::context;
    using EGLView::currentSpinRotation;
    using EGLView::currentSpinVector;
    using EGLView::degradingTimer;
    using EGLView::depthRenderbuffer;
    using EGLView::textureID;
    using EGLView::viewFramebuffer;
    using EGLView::viewRenderbuffer;
    using EGLView::viewUpdateTimer;
    using EGLView::viewUpdateTimerInterval;
    using EGLView::zoomFactor_;

    // Built the way the interface description builds the cube view.
    static Ref<EGLViewProbe> fromCoder(CGRect frame)
    {
        return make<EGLViewProbe>(&EGLView::initWithCoder, TestCoder::withFrame(frame));
    }
};
