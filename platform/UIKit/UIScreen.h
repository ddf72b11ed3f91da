#pragma once
// The device's screen, in points, and the pixels per point it is shown at.

#include "CoreGraphics/CGGeometry.h"
#include "Foundation/NSObject.h"

class UIScreen : public NSObject {
public:
    static UIScreen* mainScreen();
    CGRect bounds() const { return CGRectMake(0, 0, 320, 480); }
    CGFloat scale() const { return scale_; }
    // Platform-only: the run sets it from the host, before the interface is
    // made and whenever the window's pixels per point change.
    void setScale(CGFloat scale) { scale_ = scale > 0 ? scale : 1; }

protected:
    ~UIScreen() override = default;

private:
    CGFloat scale_ = 1;
};
