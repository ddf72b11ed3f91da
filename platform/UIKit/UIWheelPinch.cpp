/*
 * Turns wheel notches into touch input for the tracker, as two fingers that begin, move and end
 * together. turn() puts them down if needed, moves them and restarts the rest timer, whose firing
 * lifts them.
 */
#include "UIKit/UIWheelPinch.h"

#include "UIKit/UIScreen.h"
#include "UIKit/UITouchTracker.h"

#include <algorithm>
#include <cmath>

namespace {

backend::TouchInput fingersApart(backend::TouchPhase phase, CGFloat distance)
{
    // On a 320 by 480 screen, a distance of 200 puts the fingers at (160, 140) and (160, 340).
    const CGRect screen = UIScreen::mainScreen()->bounds();
    const CGFloat x = screen.size.width / 2;
    const CGFloat y = screen.size.height / 2;
    return {phase, {{UIWheelPinch::upperFinger, x, y - distance / 2}, {UIWheelPinch::lowerFinger, x, y + distance / 2}}};
}

}

UIWheelPinch::~UIWheelPinch()
{
    endRestTimer();
}

void UIWheelPinch::turn(CGFloat notches)
{
    if (notches == 0 || !std::isfinite(notches))
        return;
    if (!down_ && tracker_.touchesInContact() > 0)
        return;
    // Reads distance_ afresh at each call, since putDown() resets it. At 40, one notch away would
    // give 20, below the nearest: the fingers lift, come down at 200 and move to 180.
    const auto after = [this, notches] { return distance_ - notches * pointsPerNotch; };
    if (down_ && (after() < nearestDistance || after() > farthestDistance))
        lift();
    if (!down_)
        putDown();
    // One large turn can still overshoot from the start: 10 notches from 200 would give 0, and the
    // fingers stop at 40.
    moveTo(std::clamp(after(), nearestDistance, farthestDistance));
    restartRestTimer();
}

void UIWheelPinch::forget()
{
    // A timer left running would still send the tracker an ended touch.
    endRestTimer();
    down_ = false;
}

void UIWheelPinch::putDown()
{
    down_ = true;
    distance_ = startDistance;
    tracker_.touchInput(fingersApart(backend::TouchPhase::began, distance_));
}

void UIWheelPinch::moveTo(CGFloat distance)
{
    if (distance == distance_)
        return;
    distance_ = distance;
    tracker_.touchInput(fingersApart(backend::TouchPhase::moved, distance_));
}

void UIWheelPinch::lift()
{
    endRestTimer();
    down_ = false;
    tracker_.touchInput(fingersApart(backend::TouchPhase::ended, distance_));
}

void UIWheelPinch::restartRestTimer()
{
    endRestTimer();
    restTimer_ = Ref<NSTimer>(NSTimer::scheduledTimerWithTimeInterval(restSeconds, false, [this](NSTimer*) { lift(); }));
}

void UIWheelPinch::endRestTimer()
{
    if (restTimer_)
        restTimer_->invalidate();
    restTimer_ = nullptr;
}
