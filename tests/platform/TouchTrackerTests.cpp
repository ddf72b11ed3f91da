/*
 * Checks how finger input turns into touches that reach views, a controller and a button. A
 * fixture builds a small window and passes down, move and up to a touch tracker, while recording
 * responders append their handler calls to one shared log that the tests read in order. Time is
 * the host's clock, moved by hand, so timestamps and tap counts do not depend on how fast a test
 * runs. A touch object lives on and changes as its finger moves, so the log keeps references to
 * touches but copies their phases at the moment of delivery.
 */
#include "UIKit/UIButton.h"
#include "UIKit/UIEvent.h"
#include "UIKit/UITouchTracker.h"
#include "UIKit/UIViewController.h"
#include "UIKit/UIWindow.h"

#include "HeadlessHost.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using backend::TouchPhase;

// One call of a touch handler, as the handler saw it.
struct Delivery {
    // The name of the object whose handler ran, which can differ from the touch's view: a touch on
    // the root view is handled by the controller.
    std::string responder;
    std::string handler;
    std::vector<Ref<UITouch>> touches;   // the changed touches given to the handler
    std::vector<Ref<UITouch>> all;       // the event's allTouches, as allObjects orders them
    // Copied because the touch object is reused: the first touch of a sequence can be stationary
    // in one delivery and ended in a later one, through the same reference.
    std::vector<UITouchPhase> phases;    // of `all`, when delivered
    Ref<UITouch> any;
};

// A view or controller that logs the touch handlers called on it. The overrides do not call the
// base class, so a touch is not passed on from here to the next responder, and one call leaves one
// entry in the log.
template <class Responder>
class Recording : public Responder {
public:
    std::string name;
    // Has to be set before the first touch arrives, as record() uses it without a check.
    std::vector<Delivery>* log = nullptr;
    // Optional. Where it is set, the flag must outlive the object, since the destructor writes to
    // it.
    bool* gone = nullptr;

    ~Recording() override
    {
        if (gone)
            *gone = true;
    }

    void touchesBegan(UITouchSet* touches, UIEvent* event) override { record("began", touches, event); }
    void touchesMoved(UITouchSet* touches, UIEvent* event) override { record("moved", touches, event); }
    void touchesEnded(UITouchSet* touches, UIEvent* event) override { record("ended", touches, event); }
    void touchesCancelled(UITouchSet* touches, UIEvent* event) override { record("cancelled", touches, event); }

private:
    void record(const char* handler, UITouchSet* touches, UIEvent* event)
    {
        // The lists for `all` and `phases` start empty and are filled in one loop below, so
        // phases[i] belongs to all[i].
        Delivery delivery{name, handler, {touches->begin(), touches->end()}, {}, {},
                          Ref<UITouch>(event->allTouches()->anyObject())};
        const Ref<NSArray<UITouch>> all = event->allTouches()->allObjects();
        for (const Ref<UITouch>& touch : *all) {
            delivery.all.push_back(touch);
            delivery.phases.push_back(touch->phase());
        }
        log->push_back(delivery);
    }
};
using RecordingView = Recording<UIView>;
using RecordingController = Recording<UIViewController>;

class Target : public NSObject {
public:
    // A count, not a flag, so that an action sent twice for one tap would show.
    int presses = 0;
    void press() { ++presses; }
};

// A key window whose root view belongs to a controller; on the root view a
// view that takes many touches, one that takes a single touch, and a button.
class TouchDelivery : public testing::Test {
protected:
    // The frames on the root do not overlap, so a point picks out one view: multi spans 10 to 110
    // both ways, single spans 200 to 300 across and 10 to 110 down, and the button spans 110 to
    // 210 across and 420 to 460 down. The rest of the root belongs to the controller.
    void SetUp() override
    {
        window = make<UIWindow>(&UIView::initWithFrame, CGRectMake(0, 0, 320, 480));
        // Window and root share origin and size, so window coordinates can be used directly to aim
        // at the root's subviews.
        root = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, 320, 480));
        root->setMultipleTouchEnabled(true);
        controller = make<RecordingController>(&UIViewController::initWithNibName, nullptr, nullptr);
        controller->name = "controller";
        controller->log = &log;
        controller->setView(root);
        window->addSubview(root);
        multi = recordingView("multi", CGRectMake(10, 10, 100, 100));
        multi->setMultipleTouchEnabled(true);
        // Left without multiple touch on purpose; the tests of a busy view rely on that.
        single = recordingView("single", CGRectMake(200, 10, 100, 100));
        button = make<UIButton>(&UIView::initWithFrame, CGRectMake(110, 420, 100, 40));
        button->addTarget(target, SEL(&Target::press), UIControlEventTouchUpInside);
        root->addSubview(button);
        window->makeKeyAndVisible();
    }

    // The root view keeps the new view as well, so dropping the returned reference alone does not
    // destroy it.
    Ref<RecordingView> recordingView(const char* name, CGRect frame)
    {
        Ref<RecordingView> view = make<RecordingView>(&UIView::initWithFrame, frame);
        view->name = name;
        view->log = &log;
        root->addSubview(view);
        return view;
    }

    // Hands over one input, in which the fingers share one phase. Fingers passed in one call can
    // arrive in one handler call, whereas down() twice makes two inputs.
    void input(TouchPhase phase, std::vector<backend::TouchPoint> touches)
    {
        tracker.touchInput({phase, std::move(touches)});
    }
    void down(std::int64_t finger, float x, float y) { input(TouchPhase::began, {{finger, x, y}}); }
    void move(std::int64_t finger, float x, float y) { input(TouchPhase::moved, {{finger, x, y}}); }
    void up(std::int64_t finger, float x, float y) { input(TouchPhase::ended, {{finger, x, y}}); }

    // Moves the host's clock without sleeping.
    void wait(double seconds) { host.advance(backend::toNanoseconds(seconds)); }

    HeadlessHost host;
    // Declared before the controller and the views, which keep its address, so it is destroyed
    // after those members.
    std::vector<Delivery> log;
    Ref<UIWindow> window;
    Ref<UIView> root;
    Ref<RecordingController> controller;
    Ref<RecordingView> multi;
    Ref<RecordingView> single;
    Ref<UIButton> button;
    Ref<Target> target = alloc<Target>();
    UITouchTracker tracker;
};

TEST_F(TouchDelivery, AllTouchesHoldEveryTouchInContactInTheOrderTheyWentDown)
{
    // The finger numbers 7, 3 and 5 are neither rising nor falling, so an order by number cannot
    // pass for the order of going down.
    down(7, 20, 20);
    wait(0.1);
    input(TouchPhase::began, {{3, 30, 40}, {5, 50, 60}});
    move(5, 55, 65);
    up(7, 25, 25);
    move(3, 31, 41);
    ASSERT_EQ(log.size(), 5u);
    for (const Delivery& delivery : log)
        EXPECT_EQ(delivery.responder, "multi");

    const Ref<UITouch> first = log[0].touches[0];
    ASSERT_EQ(log[1].touches.size(), 2u);   // two fingers of one input: one call
    const Ref<UITouch> second = log[1].touches[0];
    const Ref<UITouch> third = log[1].touches[1];
    EXPECT_EQ(log[1].handler, "began");
    EXPECT_EQ(log[1].all, (std::vector<Ref<UITouch>>{first, second, third}));
    // Finger 7 is still down but not part of this input, so it counts as stationary while the two
    // new ones began.
    EXPECT_EQ(log[1].phases, (std::vector{UITouchPhase::stationary, UITouchPhase::began, UITouchPhase::began}));
    // anyObject is expected to give the touch that went down earliest among those still in
    // contact; after finger 7 lifts it is the second touch.
    EXPECT_EQ(log[1].any, first);

    EXPECT_EQ(log[2].handler, "moved");
    EXPECT_EQ(log[2].touches, (std::vector<Ref<UITouch>>{third}));
    EXPECT_EQ(log[2].phases, (std::vector{UITouchPhase::stationary, UITouchPhase::stationary, UITouchPhase::moved}));

    // The touch that ends is still in the event that ends it, then leaves.
    EXPECT_EQ(log[3].handler, "ended");
    EXPECT_EQ(log[3].touches, (std::vector<Ref<UITouch>>{first}));
    EXPECT_EQ(log[3].all, (std::vector<Ref<UITouch>>{first, second, third}));
    EXPECT_EQ(log[3].phases[0], UITouchPhase::ended);
    EXPECT_EQ(log[4].all, (std::vector<Ref<UITouch>>{second, third}));
    EXPECT_EQ(log[4].any, second);
    // Fingers 3 and 5 are still down.
    EXPECT_EQ(tracker.touchesInContact(), 2u);
}

TEST_F(TouchDelivery, ATouchCarriesItsPositionsAndTimes)
{
    // The clock is set to 2 seconds before the touch, so the move after a wait of 0.25 seconds
    // must be stamped 2.25.
    host.clock().set(backend::toNanoseconds(2.0));
    down(1, 30, 40);
    wait(0.25);
    move(1, 150, 160);   // out of its view, which keeps it
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[1].responder, "multi");
    UITouch* touch = log[1].touches[0];
    EXPECT_EQ(touch->view(), multi.get());
    EXPECT_EQ(touch->window(), window.get());
    EXPECT_DOUBLE_EQ(touch->timestamp(), 2.25);
    // multi has its origin at (10, 10), so window point (150, 160) is (140, 150) in the view, and
    // the earlier point (30, 40) is (20, 30). A null view asks for window coordinates.
    const CGPoint inView = touch->locationInView(multi);
    const CGPoint before = touch->previousLocationInView(multi);
    const CGPoint inWindow = touch->locationInView(nullptr);
    EXPECT_TRUE(CGPointEqualToPoint(inView, CGPointMake(140, 150)));
    EXPECT_TRUE(CGPointEqualToPoint(before, CGPointMake(20, 30)));
    EXPECT_TRUE(CGPointEqualToPoint(inWindow, CGPointMake(150, 160)));
}

TEST_F(TouchDelivery, TouchesOnAControllersViewReachTheController)
{
    // No subview of the root covers (160, 300), so the root is the touch's view. It is a plain
    // UIView, and the call ends up at its controller.
    down(1, 160, 300);
    up(1, 170, 310);
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].responder, "controller");
    EXPECT_EQ(log[0].touches[0]->view(), root.get());
    EXPECT_EQ(log[1].responder, "controller");
    EXPECT_EQ(log[1].handler, "ended");
}

TEST_F(TouchDelivery, FingersOutsideEveryViewAreLeftOut)
{
    // One finger lies left of the window, the other at y 480, just past its last row, since a
    // frame of height 480 holds y from 0 up to but not including 480.
    down(1, -5, 100);
    down(2, 100, 480);
    // Moving into multi does not start a touch: a finger that was left out when it went down stays
    // out.
    move(1, 20, 20);
    up(2, 20, 20);
    single->setHidden(true);
    down(3, 250, 50);   // under the hidden view lies the root
    EXPECT_EQ(tracker.touchesInContact(), 1u);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].responder, "controller");
}

TEST_F(TouchDelivery, UnknownFingersAreIgnored)
{
    down(1, 20, 20);
    down(1, 30, 30);   // already down
    move(2, 30, 30);   // never down
    up(2, 30, 30);
    // An input without fingers makes no handler call.
    input(TouchPhase::moved, {});
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(tracker.touchesInContact(), 1u);
}

TEST_F(TouchDelivery, AViewWithoutMultipleTouchGetsOnlyTheFirstFinger)
{
    down(1, 210, 20);
    // The view already has finger 1, so this one is dropped, and its move and lift further down
    // leave no entry either.
    down(2, 220, 30);
    // One input whose fingers land on different views: finger 3 meets the busy single view and is
    // dropped, finger 4 starts a touch on multi.
    input(TouchPhase::began, {{3, 230, 40}, {4, 20, 20}});
    move(2, 221, 31);
    up(2, 221, 31);
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].responder, "single");
    EXPECT_EQ(log[1].responder, "multi");
    EXPECT_EQ(log[1].all.size(), 2u);   // finger 1 on single, finger 4 on multi

    // This lift is entry 2 of the log and the new down entry 3. Lifting the accepted finger is
    // what frees the view.
    up(1, 210, 20);
    down(5, 240, 50);   // the view is free again
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[3].responder, "single");
    EXPECT_EQ(log[3].handler, "began");
}

TEST_F(TouchDelivery, TheButtonOwnsATouchThatBeganOnItAndActsWhenItEndsInside)
{
    down(1, 150, 440);
    EXPECT_TRUE(button->isHighlighted());
    // Far above the button, whose top edge is at 420. The highlight goes, but the button keeps the
    // touch, so coming back inside and lifting there still counts as a press.
    move(1, 160, 300);
    EXPECT_FALSE(button->isHighlighted());
    move(1, 155, 445);
    up(1, 155, 445);
    EXPECT_EQ(target->presses, 1);

    down(2, 150, 440);
    up(2, 150, 300);   // outside
    EXPECT_EQ(target->presses, 1);

    down(3, 150, 300);
    up(3, 150, 440);   // began on the root: the controller's
    EXPECT_EQ(target->presses, 1);
    // Only finger 3 is in the log. Fingers 1 and 2 stayed with the button, which does not record.
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].responder, "controller");
    EXPECT_EQ(log[1].responder, "controller");
}

TEST_F(TouchDelivery, CancelledTouchesLeaveContact)
{
    down(1, 20, 20);
    input(TouchPhase::cancelled, {{1, 20, 20}});
    // The finger is no longer known after the cancel, so this move adds nothing and the log stays
    // at two entries.
    move(1, 30, 30);
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[1].handler, "cancelled");
    EXPECT_EQ(tracker.touchesInContact(), 0u);
}

TEST_F(TouchDelivery, ATouchKeepsItsViewAfterTheViewLeavesTheTree)
{
    bool gone = false;
    // Held in a local variable and not in the fixture, so that the test can let go of its own
    // reference.
    Ref<RecordingView> view = recordingView("leaving", CGRectMake(10, 200, 100, 100));
    view->gone = &gone;
    down(1, 20, 210);
    // Gives up the view tree's hold on the view, and the next line gives up the test's. What keeps
    // it alive then is the touch.
    view->removeFromSuperview();
    view = nullptr;
    EXPECT_FALSE(gone);
    up(1, 20, 210);
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[1].responder, "leaving");
    log.clear();   // the log holds the touch, which holds the view
    EXPECT_TRUE(gone);
}

struct TapCase {
    const char* name;
    double pause;      // from the lift before to the next down
    float distance;    // from where the touch before lifted
    unsigned tapCount;
};

// A case of the table prints as its name.
void PrintTo(const TapCase& c, std::ostream* os)
{
    *os << c.name;
}

// WithParamInterface adds only the parameter. TestWithParam would bring in a second testing::Test
// base beside the one from TouchDelivery.
class TapCount : public TouchDelivery, public testing::WithParamInterface<TapCase> {};

TEST_P(TapCount, CountsOnFromAQuickNearLift)
{
    const TapCase& tap = GetParam();
    down(1, 160, 300);
    wait(1.0);   // a long press: the pause counts from the lift
    // Lifts 2 points from where it went down, so the start and the lift can be told apart: at a
    // distance of 20 the next down is at 182, which is 22 from the start but 20 from the lift.
    up(1, 162, 300);
    wait(tap.pause);
    down(2, 162 + tap.distance, 300);
    EXPECT_EQ(log.back().touches[0]->tapCount(), tap.tapCount);
    // A later tap must not change the count of the touch before it.
    EXPECT_EQ(log.front().touches[0]->tapCount(), 1u);
}

// 0.35 seconds and 20 points must still count on, while 0.5 seconds or 40 points start again at 1.
// Slow and Far each break one condition and keep the other.
INSTANTIATE_TEST_SUITE_P(Taps, TapCount,
                         testing::Values(TapCase{"QuickAndNear", 0.2, 5, 2}, TapCase{"AtTheLimits", 0.35, 20, 2},
                                         TapCase{"Slow", 0.5, 5, 1}, TapCase{"Far", 0.2, 40, 1}),
                         [](const testing::TestParamInfo<TapCase>& info) { return info.param.name; });

TEST_F(TouchDelivery, TapsCountOnThroughASequenceAndACancelEndsIt)
{
    // A new finger number for each tap shows that the count follows place and time, not the
    // finger.
    for (std::int64_t finger = 1; finger <= 3; ++finger) {
        down(finger, 160, 300);
        up(finger, 160, 300);
        wait(0.1);
    }
    down(4, 160, 300);
    input(TouchPhase::cancelled, {{4, 160, 300}});
    // Same point and no pause at all, so only the cancel can explain why the count starts again at
    // 1.
    down(5, 160, 300);
    std::vector<unsigned> counts;
    for (const Delivery& delivery : log)
        if (delivery.handler == "began")
            counts.push_back(delivery.touches[0]->tapCount());
    EXPECT_EQ(counts, (std::vector<unsigned>{1, 2, 3, 4, 1}));
}

}
