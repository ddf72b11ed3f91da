#pragma once
// Platform-only: the mouse wheel as a two-finger pinch. The fingers come down
// mirrored about the centre of the screen, one above it and one below; each
// notch moves them a fixed distance toward each other (the wheel turned away
// from the user) or apart, and they lift once the wheel has rested for a
// moment, measured on the run loop's clock. Fingers that come too close, or
// spread too far, lift and come down again where they began, so that turning
// on and on keeps zooming.

#include "CoreGraphics/CGGeometry.h"
#include "Foundation/NSTimer.h"

class UITouchTracker;

class UIWheelPinch {
public:
    // Ids of the two fingers, below those of any backend.
    static constexpr std::int64_t upperFinger = -3;
    static constexpr std::int64_t lowerFinger = -4;
    // How far apart the fingers come down, how much one notch changes that,
    // and how near and far they may come before they start again.
    static constexpr CGFloat startDistance = 200;
    static constexpr CGFloat pointsPerNotch = 20;
    static constexpr CGFloat nearestDistance = 40;
    static constexpr CGFloat farthestDistance = 440;
    // The rest after which the fingers lift.
    static constexpr double restSeconds = 0.3;

    explicit UIWheelPinch(UITouchTracker& tracker) : tracker_(tracker) {}
    ~UIWheelPinch();
    UIWheelPinch(const UIWheelPinch&) = delete;
    UIWheelPinch& operator=(const UIWheelPinch&) = delete;

    // A turn of the wheel. While other touches are in contact it does
    // nothing: a third finger would only end the pinch the user is making.
    void turn(CGFloat notches);
    bool isDown() const { return down_; }
    // Drops the fingers without lifting them: the end of a run.
    void forget();

private:
    void putDown();
    void moveTo(CGFloat distance);
    void lift();
    void restartRestTimer();
    void endRestTimer();

    UITouchTracker& tracker_;
    bool down_ = false;
    CGFloat distance_ = 0;
    Ref<NSTimer> restTimer_;
};
