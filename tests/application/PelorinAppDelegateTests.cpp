/*
 * Checks how the application delegate holds its window and view controller and what it does with
 * them at launch. GoogleTest builds the fixture anew for each test, so the delegate starts with
 * neither object set, while the fixture keeps a reference of its own to both. The tests hand them
 * over through the setters, then read retain counts, the shared application's state or the
 * teardown list.
 */
#include "PelorinAppDelegate.h"
#include "PelorinViewController.h"

#include "RecordedTeardown.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using RecordedWindow = RecordedTeardown<UIWindow, "window">;
using RecordedController = RecordedTeardown<PelorinViewController, "view controller">;

class PelorinAppDelegateTest : public testing::Test {
protected:
    void SetUp() override { teardowns.clear(); }

    Ref<PelorinAppDelegate> delegate = make<PelorinAppDelegate>(&NSObject::init);
    Ref<RecordedWindow> window = make<RecordedWindow>(&UIView::initWithFrame, CGRectMake(0, 0, 320, 480));
    Ref<RecordedController> controller = make<RecordedController>(&PelorinViewController::initWithNibName, nullptr, nullptr);
};

TEST_F(PelorinAppDelegateTest, SettingTheWindowAlreadyHeldKeepsItHeldOnce)
{
    delegate->setWindow(window);
    const auto held = window->retainCount();
    delegate->setWindow(window);
    EXPECT_EQ(window->retainCount(), held);
    EXPECT_EQ(delegate->window(), window.get());
}

TEST_F(PelorinAppDelegateTest, SettingNoControllerGivesUpThePreviousOne)
{
    delegate->setViewController(controller);
    // One reference is the fixture's and one the delegate's, so the controller survives the
    // delegate letting go and its count can still be read.
    EXPECT_EQ(controller->retainCount(), 2u);
    delegate->setViewController(nullptr);
    EXPECT_EQ(controller->retainCount(), 1u);
    EXPECT_EQ(delegate->viewController(), nullptr);
}

TEST_F(PelorinAppDelegateTest, LaunchHidesTheStatusBarAndShowsTheControllersViewInTheKeyWindow)
{
    Ref<UIView> view = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, 320, 480));
    controller->setViewFromInterface(view);
    delegate->setWindow(window);
    delegate->setViewController(controller);
    UIApplication* application = UIApplication::sharedApplication();
    application->setStatusBarHidden(false, false);

    delegate->applicationDidFinishLaunching(application);

    EXPECT_TRUE(application->isStatusBarHidden());
    EXPECT_TRUE(application->isStatusBarHiddenAnimated());
    ASSERT_EQ(window->subviews().size(), 1u);
    EXPECT_EQ(window->subviews()[0].get(), view.get());
    EXPECT_TRUE(window->isKeyWindow());
}

TEST_F(PelorinAppDelegateTest, TearingDownGivesUpTheControllerBeforeTheWindow)
{
    delegate->setWindow(window);
    delegate->setViewController(controller);
    // The fixture lets go first, which leaves the delegate with the last references. Were one kept
    // here, that object would outlive the check and be missing from the list.
    window = nullptr;
    controller = nullptr;
    delegate = nullptr;
    EXPECT_EQ(teardowns, (std::vector<std::string>{"view controller", "window"}));
}

}
