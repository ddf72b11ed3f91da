// The display pass: views draw on every pass; the screen is composed only
// for a host that looks at every screen, or for a capture.

#include "Foundation/NSRunLoop.h"
#include "UIKit/UIApplicationRun.h"
#include "UIKit/UIWindow.h"

#include "HeadlessHost.h"
#include "PNGImage.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

namespace {

// Counts its drawRect calls and paints nothing, so a test can tell a pass that redrew the view
// from one that left it alone.
class CountingView : public UIView {
public:
    int drawn = 0;
    void drawRect(CGRect) override { ++drawn; }
};

class DisplayPass : public testing::Test {
protected:
    void SetUp() override
    {
        window = make<UIWindow>(&UIView::initWithFrame, CGRectMake(0, 0, 320, 480));
        view = make<CountingView>(&UIView::initWithFrame, CGRectMake(10, 10, 50, 50));
        window->addSubview(view);
        window->makeKeyAndVisible();
    }
    // Tests that capture nothing leave no file here; remove then just returns false.
    void TearDown() override { std::filesystem::remove(path); }

    HeadlessHost host;
    // Takes the backend from host, so host must stay declared above it: members are initialised in
    // declaration order.
    UIApplicationRun run{UIApplication::sharedApplication(), host.backend()};
    Ref<UIWindow> window;
    Ref<CountingView> view;
    // The process id keeps test processes running side by side from sharing one capture file.
    const std::string path = testing::TempDir() + "display-pass-" + std::to_string(getpid()) + ".png";
};

TEST_F(DisplayPass, HeadlessItComposesNothingUntilACaptureLooks)
{
    run.displayPass();
    EXPECT_EQ(view->drawn, 0);
    EXPECT_EQ(host.backend().framesPresented(), 0u);

    std::string failure;
    // The view's first drawing is still pending after the pass above, and capture does it without
    // another displayPass: both counts go from 0 to 1.
    ASSERT_TRUE(run.capture(path, failure)) << failure;
    EXPECT_EQ(view->drawn, 1);
    EXPECT_EQ(host.backend().framesPresented(), 1u);
    EXPECT_TRUE(PNGImage::read(path));
}

TEST_F(DisplayPass, AHostThatLooksGetsEachScreenThatChanged)
{
    host.backend().setWantsEveryScreen(true);
    run.displayPass();
    EXPECT_EQ(view->drawn, 1);
    EXPECT_EQ(host.backend().framesPresented(), 1u);
    run.displayPass();   // nothing changed
    EXPECT_EQ(host.backend().framesPresented(), 1u);
    // Marking the view is what makes the next pass draw and present again, taking both counts from
    // 1 to 2.
    view->setNeedsDisplay();
    run.displayPass();
    EXPECT_EQ(view->drawn, 2);
    EXPECT_EQ(host.backend().framesPresented(), 2u);
}

TEST_F(DisplayPass, HiddenNothingIsDrawnAndNoTimerFiresUntilTheScreenShowsAgain)
{
    // With this on, the zero counts below come from the screen being hidden, not from a host that
    // never looks.
    host.backend().setWantsEveryScreen(true);
    run.screenVisibilityChanged(false);
    EXPECT_TRUE(NSRunLoop::mainRunLoop()->timersSuspended());
    run.displayPass();
    EXPECT_EQ(view->drawn, 0);
    EXPECT_EQ(host.backend().framesPresented(), 0u);

    run.screenVisibilityChanged(true);
    EXPECT_FALSE(NSRunLoop::mainRunLoop()->timersSuspended());
    // The drawing held back while hidden is not lost: this pass does it once, with no
    // setNeedsDisplay in between.
    run.displayPass();
    EXPECT_EQ(view->drawn, 1);
    EXPECT_EQ(host.backend().framesPresented(), 1u);
}

}
