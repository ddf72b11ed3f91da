// The mouse wheel: a view under the pointer that scrolls takes it; anywhere
// else it pinches with two fingers, which lift once the wheel rests.

#include "UIKit/UIApplicationRun.h"
#include "UIKit/UIEvent.h"
#include "UIKit/UIWheelPinch.h"
#include "UIKit/UIWindow.h"

#include "HeadlessHost.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The fingers of one call of a touch handler, in window points, y only: the
// pinch keeps them on the vertical line through the centre.
struct Call {
    std::string handler;
    std::vector<CGFloat> ys;
    bool operator==(const Call&) const = default;
};

void PrintTo(const Call& call, std::ostream* os)
{
    *os << call.handler;
    for (CGFloat y : call.ys)
        *os << " " << y;
}

class TouchedView : public UIView {
public:
    std::vector<Call>* calls = nullptr;
    std::vector<CGFloat> xs;   // of every finger of every call

    void touchesBegan(UITouchSet*, UIEvent* event) override { record("began", event); }
    void touchesMoved(UITouchSet*, UIEvent* event) override { record("moved", event); }
    void touchesEnded(UITouchSet*, UIEvent* event) override { record("ended", event); }

private:
    void record(const char* handler, UIEvent* event)
    {
        Call call{handler, {}};
        const Ref<NSArray<UITouch>> all = event->allTouches()->allObjects();
        for (const Ref<UITouch>& touch : *all) {
            call.ys.push_back(touch->locationInView(nullptr).y);
            xs.push_back(touch->locationInView(nullptr).x);
        }
        calls->push_back(call);
    }
};

class ScrollingView : public UIView {
public:
    std::vector<std::pair<CGPoint, CGFloat>> turns;
    bool scrollWheel(CGPoint location, CGFloat notches) override
    {
        turns.emplace_back(location, notches);
        return true;
    }
};

class Wheel : public testing::Test {
protected:
    void SetUp() override
    {
        window = make<UIWindow>(&UIView::initWithFrame, CGRectMake(0, 0, 320, 480));
        root = make<TouchedView>(&UIView::initWithFrame, CGRectMake(0, 0, 320, 480));
        root->setMultipleTouchEnabled(true);
        root->calls = &calls;
        window->addSubview(root);
        scrolling = make<ScrollingView>(&UIView::initWithFrame, CGRectMake(20, 400, 200, 60));
        root->addSubview(scrolling);
        inScrolling = make<UIView>(&UIView::initWithFrame, CGRectMake(10, 10, 50, 20));
        scrolling->addSubview(inScrolling);
        window->makeKeyAndVisible();
    }
    void TearDown() override { run.forgetTouches(); }

    void turn(float notches, float x = 160, float y = 100) { run.wheelInput({x, y, notches}); }
    Call pinch(const char* handler, CGFloat distance) { return {handler, {240 - distance / 2, 240 + distance / 2}}; }

    HeadlessHost host;
    UIApplicationRun run{UIApplication::sharedApplication(), host.backend()};
    std::vector<Call> calls;
    Ref<UIWindow> window;
    Ref<TouchedView> root;
    Ref<ScrollingView> scrolling;
    Ref<UIView> inScrolling;
};

TEST_F(Wheel, AViewThatScrollsTakesTheTurnInItsOwnCoordinates)
{
    turn(2, 50, 420);
    turn(-0.5f, 35, 415);   // over a subview that does not scroll: its superview does
    ASSERT_EQ(scrolling->turns.size(), 2u);
    EXPECT_TRUE(CGPointEqualToPoint(scrolling->turns[0].first, CGPointMake(30, 20)));
    EXPECT_EQ(scrolling->turns[0].second, 2.0f);
    EXPECT_TRUE(CGPointEqualToPoint(scrolling->turns[1].first, CGPointMake(15, 15)));
    EXPECT_EQ(scrolling->turns[1].second, -0.5f);
    EXPECT_TRUE(calls.empty());
}

TEST_F(Wheel, ElsewhereItPinchesTwoFingersMirroredAboutTheCentreThatLiftAtRest)
{
    turn(1);    // away from the user: the fingers come together
    host.runFor(0.2);
    turn(-3);   // the same pinch, the rest starts again
    host.runFor(UIWheelPinch::restSeconds - 0.01);
    const std::vector<Call> turning{pinch("began", 200), pinch("moved", 180), pinch("moved", 240)};
    EXPECT_EQ(calls, turning);
    host.runFor(0.02);
    std::vector<Call> rested = turning;
    rested.push_back(pinch("ended", 240));
    EXPECT_EQ(calls, rested);
    for (CGFloat x : root->xs)
        EXPECT_EQ(x, 160);

    turn(0.5f);   // a new pinch
    EXPECT_EQ(calls.back(), pinch("moved", 190));
    EXPECT_EQ(calls[calls.size() - 2], pinch("began", 200));
}

TEST_F(Wheel, FingersThatWouldComeTooCloseOrSpreadTooFarStartAgain)
{
    turn(8);   // 200 - 8 x 20 = 40, as near as they come
    turn(1);
    EXPECT_EQ(calls, (std::vector<Call>{pinch("began", 200), pinch("moved", 40), pinch("ended", 40),
                                        pinch("began", 200), pinch("moved", 180)}));
    calls.clear();
    turn(-20);   // a turn larger than the room left goes as far as it may
    EXPECT_EQ(calls, (std::vector<Call>{pinch("ended", 180), pinch("began", 200), pinch("moved", 440)}));
}

TEST_F(Wheel, DoesNotPinchWhileAnotherFingerIsDown)
{
    run.touchInput({backend::TouchPhase::began, {{1, 100, 100}}});
    turn(1);
    EXPECT_EQ(calls, (std::vector<Call>{{"began", {100}}}));
    host.runFor(1);
    EXPECT_EQ(calls.size(), 1u);
}

}
