/*
 * Gives layout code a fixed screen of 320 by 480 points, origin at zero.
 */
#pragma once
// The device's screen, in points.

#include "CoreGraphics/CGGeometry.h"
#include "Foundation/NSObject.h"

class UIScreen : public NSObject {
public:
    static UIScreen* mainScreen();
    CGRect bounds() const { return CGRectMake(0, 0, 320, 480); }

protected:
    ~UIScreen() override = default;
};
