/*
 * Checks the view controller alone and then driving the photo picker. The first tests build a bare
 * controller and look at its timer, distances and teardown order. The picker tests put it in a
 * window with a cube view and a one-photo library, open the picker, and move a virtual clock by
 * hand to get past the slide animations. Touches go through a tracker to the picker, and the
 * outcome is read from the cube's texture, the log and whether the picker's view is still in the
 * window.
 */
#include "PelorinViewController.h"

#include "EGLViewProbe.h"
#include "Foundation/NSDictionary.h"
#include "HeadlessHost.h"
#include "LogCapture.h"
#include "PhotoFiles.h"
#include "RecordedTeardown.h"
#include "ScratchFolder.h"
#include "UIKit/UIImage.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UITouchTracker.h"
#include "UIKit/UIWindow.h"

#include <gtest/gtest.h>

#include <functional>

#include <string>
#include <vector>

namespace {

using RecordedView = RecordedTeardown<EGLView, "eglView">;
using RecordedPicker = RecordedTeardown<UIImagePickerController, "imagePickerController">;
using RecordedTimer = RecordedTeardown<MachTimer, "precisionTimer">;

// The using declarations make inherited members public, so tests can read the controller's state
// and put recorded objects or a probe view in its place.
class ControllerProbe : public PelorinViewController {
public:
    using PelorinViewController::eglView;
    using PelorinViewController::imagePickerController_;
    using PelorinViewController::beginPoint;
    using PelorinViewController::initialDistance;
    using PelorinViewController::precisionTimer;
};

TEST(PelorinViewController, ConstructionSetsNothingAndLoadingTheViewMakesTheStopwatch)
{
    Ref<ControllerProbe> controller = make<ControllerProbe>(&PelorinViewController::initWithNibName, nullptr, nullptr);
    ASSERT_TRUE(controller);
    EXPECT_EQ(controller->precisionTimer, nullptr);
    EXPECT_EQ(controller->initialDistance, 0.0f);
    // Asking for the view is what loads it, and loading makes the timer, so the null check has to
    // come before this call.
    controller->view();
    EXPECT_NE(controller->precisionTimer, nullptr);
    // The distance is 0 after construction and -1 once touches are cleared, so the two states can
    // be told apart.
    controller->clearTouches();
    EXPECT_EQ(controller->initialDistance, -1.0f);
}

TEST(PelorinViewController, DistanceIsTheSameInEitherOrder)
{
    Ref<PelorinViewController> controller = make<PelorinViewController>(&PelorinViewController::initWithNibName, nullptr, nullptr);
    // A 3-4-5 triangle: 9 + 16 = 25, whose root is exactly 5, so an exact float comparison holds.
    EXPECT_EQ(controller->distanceBetweenTwoPoints(CGPointMake(0, 0), CGPointMake(3, 4)), 5.0f);
    EXPECT_EQ(controller->distanceBetweenTwoPoints(CGPointMake(3, 4), CGPointMake(0, 0)), 5.0f);
}

TEST(PelorinViewController, TearingDownGivesUpTheViewThenThePickerThenTheStopwatch)
{
    // The list is shared by all recorded objects and there is no fixture here to empty it.
    teardowns.clear();
    Ref<ControllerProbe> controller = make<ControllerProbe>(&PelorinViewController::initWithNibName, nullptr, nullptr);
    // The test keeps no reference to the three recorded objects, so the controller's destruction
    // releases the last one of each and the list shows the order.
    controller->eglView = make<RecordedView>(&EGLView::initWithFrame, CGRectMake(0, 0, 10, 10));
    controller->imagePickerController_ = make<RecordedPicker>(&UIImagePickerController::init);
    controller->precisionTimer = make<RecordedTimer>(&MachTimer::init);
    controller = nullptr;
    EXPECT_EQ(teardowns, (std::vector<std::string>{"eglView", "imagePickerController", "precisionTimer"}));
}


// The photo picker flow, on a screen of its own: the controller's view in a
// window, a small photo library, the headless host's virtual clock.
class RecordingPicker : public UIImagePickerController {
public:
    // Runs before the base class handles the disappearance, so a test can sample state at the
    // moment the dismissal begins. Left empty, it is skipped.
    std::function<void()> onDismissal;
    // Counts showings of this one object; a second showing that used another picker would leave it
    // at 1.
    int appearances = 0;

protected:
    ~RecordingPicker() override = default;
    void viewWillAppear(bool animated) override
    {
        ++appearances;
        UIImagePickerController::viewWillAppear(animated);
    }
    void viewWillDisappear(bool animated) override
    {
        if (onDismissal)
            onDismissal();
        UIImagePickerController::viewWillDisappear(animated);
    }
};

class PickerFlow : public testing::Test {
protected:
    void SetUp() override
    {
        writePhoto(library / "red.png", {255, 0, 0}, 1'600'000'000);
        // The library folder is a static setting of the picker class, so it outlasts the test
        // until TearDown resets it.
        UIImagePickerController::setLibraryFolder(library.path().string());
        window = make<UIWindow>(&UIWindow::initWithFrame, UIScreen::mainScreen()->bounds());
        cube = EGLViewProbe::fromCoder(UIScreen::mainScreen()->bounds());
        controller = make<ControllerProbe>(&PelorinViewController::initWithNibName, nullptr, nullptr);
        ASSERT_TRUE(window && cube && controller);
        // The same probe serves as the controller's view, which goes into the window, and as its
        // eglView, whose texture the tests read.
        controller->setView(cube);
        controller->eglView = cube;
        window->addSubview(controller->view());
        window->makeKeyAndVisible();
    }
    void TearDown() override
    {
        UIImagePickerController::setLibraryFolder({});
        UIImagePickerController::setMemoryInfoRoot({});
    }

    // Taps where the picker shows the photo, once it is on screen.
    void tapPhoto(const std::string& path)
    {
        std::string failure;
        // Gives no point when the photo cannot be tapped, with the reason in failure. The
        // assertion then leaves only this helper, not the calling test.
        const std::optional<CGPoint> point = picker()->pointToPick(path, failure);
        ASSERT_TRUE(point) << failure;
        // Touch 1 begins and ends at the same point, which makes a tap and not a drag.
        tracker.touchInput({backend::TouchPhase::began, {{1, point->x, point->y}}});
        tracker.touchInput({backend::TouchPhase::ended, {{1, point->x, point->y}}});
        // Half a second of virtual time is enough for the picker to slide away after an accepted
        // photo.
        host.runFor(0.5);
    }

    UIImagePickerController* picker() const { return controller->imagePickerController_; }
    // Asks isViewLoaded first because view() would load the view, and a mere question would then
    // change the picker.
    bool pickerInWindow() const { return picker() && picker()->isViewLoaded() && picker()->view()->window() == window; }

    // Declared first and so destroyed last: the window, cube and controller are torn down while
    // the host still exists.
    HeadlessHost host;
    ScratchFolder library;
    Ref<UIWindow> window;
    Ref<EGLViewProbe> cube;
    Ref<ControllerProbe> controller;
    UITouchTracker tracker;
};

TEST_F(PickerFlow, TheFirstShowingMakesThePickerAndLaterOnesShowTheSameOneSetUpAgain)
{
    controller->showImagePicker();
    // Holding a reference keeps the first picker alive, so a replacement could not reuse its
    // address and pass the identity check below.
    Ref<UIImagePickerController> first(picker());
    ASSERT_TRUE(first);
    EXPECT_EQ(first->delegate(), controller.get());
    EXPECT_EQ(first->sourceType(), UIImagePickerControllerSourceTypePhotoLibrary);
    EXPECT_EQ(controller->modalViewController(), first.get());
    EXPECT_TRUE(first->isSliding());   // presented with animation
    host.runFor(0.5);
    EXPECT_FALSE(first->isSliding());
    EXPECT_EQ(first->view()->frame().origin.y, 0.0f);
    EXPECT_TRUE(pickerInWindow());

    // Undoes what the first showing set up. The checks after the second showing then pass only if
    // the controller sets the delegate and source type again.
    first->dismissModalViewControllerAnimated(false);
    first->setDelegate(nullptr);
    first->setSourceType(UIImagePickerControllerSourceTypeCamera);
    controller->showImagePicker();
    EXPECT_EQ(picker(), first.get());
    EXPECT_EQ(first->delegate(), controller.get());
    EXPECT_EQ(first->sourceType(), UIImagePickerControllerSourceTypePhotoLibrary);
    EXPECT_EQ(controller->modalViewController(), first.get());
}

TEST_F(PickerFlow, APickTexturesTheCubeBeforeTheDismissalBeginsAndKeepsThePicker)
{
    Ref<RecordingPicker> recording = make<RecordingPicker>(&UIImagePickerController::init);
    controller->imagePickerController_ = recording;
    controller->showImagePicker();
    host.runFor(0.5);
    ASSERT_EQ(cube->textureID, 0u);

    GLuint textureAtDismissal = 0;
    // Stays 0 if the texture is made after the dismissal begins; the later comparison with the
    // cube's nonzero texture would then fail.
    recording->onDismissal = [&] { textureAtDismissal = cube->textureID; };
    Ref<UIImage> photo = UIImage::imageWithContentsOfFile(library / "red.png");
    Ref<NSDictionary> editing = NSDictionary::dictionaryWithObjectsAndKeys(photo.get(), NSString::literal("ignored"),
                                                                          nullptr);
    // Calls the delegate method directly, without a tap, so the test chooses the photo and the
    // dictionary itself.
    controller->imagePickerController(recording, photo, editing);

    EXPECT_NE(cube->textureID, 0u);
    EXPECT_EQ(textureAtDismissal, cube->textureID);
    // The controller gives up its modal picker at once, while the picker's view stays in the
    // window until the slide ends.
    EXPECT_EQ(controller->modalViewController(), nullptr);
    EXPECT_TRUE(recording->isSliding());   // leaving with animation
    EXPECT_TRUE(pickerInWindow());
    host.runFor(0.5);
    EXPECT_FALSE(pickerInWindow());
    EXPECT_EQ(picker(), recording.get());

    controller->showImagePicker();
    EXPECT_EQ(recording->appearances, 2);
}

TEST_F(PickerFlow, ACancelChangesNothingButClosesThePicker)
{
    controller->showImagePicker();
    host.runFor(0.5);
    // Takes the values before the cancel, since the test asks only that they stay the same,
    // whatever they are.
    const float zoom = cube->zoomFactor();
    const CGPoint begin = controller->beginPoint;
    const float distance = controller->initialDistance;
    MachTimer* timer = controller->precisionTimer;

    // The controller has no cancel of its own: the picker's default applies.
    picker()->delegate()->imagePickerControllerDidCancel(picker());
    host.runFor(0.5);
    EXPECT_FALSE(pickerInWindow());
    EXPECT_EQ(cube->textureID, 0u);
    EXPECT_EQ(cube->zoomFactor(), zoom);
    EXPECT_EQ(controller->beginPoint.x, begin.x);
    EXPECT_EQ(controller->beginPoint.y, begin.y);
    EXPECT_EQ(controller->initialDistance, distance);
    EXPECT_EQ(controller->precisionTimer, timer);
    EXPECT_EQ(controller->eglView, cube);
    EXPECT_NE(picker(), nullptr);
}

// A photo that would not fit in the memory there is (here a stand-in for
// /proc and /sys that says so) is refused before it is decoded, with one line
// naming it and the sizes: the cube keeps the texture it had, and the picker
// stays for another choice.
TEST_F(PickerFlow, APhotoThatDoesNotFitInMemoryIsRefusedAndTheCubeKeepsItsTexture)
{
    controller->showImagePicker();
    host.runFor(0.5);
    // A first, accepted pick gives the cube a texture, so the refusals below have something to
    // leave untouched.
    tapPhoto(library / "red.png");
    const GLuint texture = cube->textureID;
    ASSERT_NE(texture, 0u);
    ASSERT_FALSE(pickerInWindow());

    // The first case reports 16 kB available. The second reports plenty in meminfo but leaves
    // 10000000 - 9990000 = 10000 bytes under the group's limit, so it is refused only if the
    // cgroup files are read too.
    const struct {
        const char* name;
        std::vector<std::pair<std::string, std::string>> files;
    } tooLittle[] = {
        {"MemAvailable", {{"proc/meminfo", "MemTotal: 9000000 kB\nMemAvailable: 16 kB\n"}}},
        {"cgroup v2 limit",
         {{"proc/meminfo", "MemAvailable: 9000000 kB\n"},
          {"proc/self/cgroup", "0::/session.scope\n"},
          {"sys/fs/cgroup/session.scope/memory.max", "10000000\n"},
          {"sys/fs/cgroup/session.scope/memory.current", "9990000\n"}}},
    };
    for (const auto& [name, files] : tooLittle) {
        SCOPED_TRACE(name);
        // A new folder for each case, so that no file of one case is still there for the next.
        ScratchFolder system;
        for (const auto& [file, text] : files)
            writeTextFile(system.path() / file, text);
        UIImagePickerController::setMemoryInfoRoot(system.path().string());
        controller->showImagePicker();
        host.runFor(0.5);
        // Starts after the picker is on screen, so the count of one message covers the tap alone.
        LogCapture log;
        tapPhoto(library / "red.png");
        ASSERT_EQ(log.messages().size(), 1u) << log.text();
        const std::string& line = log.messages()[0];
        // rfind with position 0 matches only at the start of the line. The texture sides are the
        // photo's rounded up to powers of two: 40 to 64 and 30 to 32.
        EXPECT_EQ(line.rfind(library / "red.png" + ": not opened: its 40 x 30 pixels on a 64 x 32 texture need ", 0),
                  0u)
            << line;
        EXPECT_NE(line.find("are available"), std::string::npos) << line;
        EXPECT_EQ(cube->textureID, texture);
        EXPECT_TRUE(pickerInWindow());
        EXPECT_FALSE(picker()->isPicking());
        // Dismissed without animation, so the next case opens the picker from a closed state.
        picker()->dismissModalViewControllerAnimated(false);
    }
}

}
