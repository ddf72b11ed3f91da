// A photo that cannot be saved is said in the window: an alert once the
// picker has gone, which OK, Return or Escape takes away.

#include "PhotoSaving/PelorinAppDelegate.h"
#include "PelorinViewController.h"

#include "Foundation/NSData.h"
#include "UIKit/UIAlertView.h"
#include "UIKit/UIApplicationRun.h"
#include "UIKit/UIImagePickerController.h"
#include "UIKit/UIWindow.h"

#include "FileSizeLimit.h"
#include "HeadlessHost.h"
#include "ProgramRun.h"
#include "ScopedEnvironment.h"
#include "TestPhoto.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The photo-saving delegate in a window that shows its controller's view
// (the cube's place), in a home of the test's own, with the display pass
// that shows alerts.
// Public: the tables' cases work it.
class SaveFailureAlert : public testing::Test {
public:
    // The environment is set first, so that whatever looks up the home folder during a test finds
    // the temporary one. Documents is made here because the cases change its mode, remove it or
    // put a folder inside it.
    void SetUp() override
    {
        environment.set("HOME", home.path());
        environment.set("XDG_CONFIG_HOME", std::nullopt);
        environment.set("XDG_CACHE_HOME", home.file("cache"));
        delegate->setWindow(window);
        delegate->setViewController(controller);
        window->addSubview(controller->view());
        window->makeKeyAndVisible();
        std::filesystem::create_directory(documents());
    }

    std::string documents() const { return home.file("Documents"); }
    std::string savedImage() const { return home.file("Documents/SavedImage"); }

    // Opens the picker, picks a photo in it and runs until the picker has
    // slid away; true when no alert showed while it was still there.
    bool pickAndClose()
    {
        // False can mean three things: no picker came up, an alert showed too early, or the picker
        // was not seen sliding and then gone. Callers treat them alike, as a run that proves
        // nothing about the alert.
        delegate->showImagePicker();
        host.runFor(0.5);
        auto* picker = dynamic_cast<UIImagePickerController*>(controller->modalViewController());
        if (!picker)
            return false;
        // Uses the fixture's photo at the time of the call, so a case may swap it beforehand.
        delegate->imagePickerController(picker, photo.image, nullptr);
        run.displayPass();
        // The picker must still be sliding at this pass. Otherwise a missing alert would not show
        // that it is held back until the picker has gone.
        const bool noneWhileSliding = run.writeFailureAlert() == nullptr && picker->isSliding();
        host.runFor(0.5);
        // Time alone shows no alert: a display pass has to follow the end of the slide.
        run.displayPass();
        return noneWhileSliding && !picker->isSliding();
    }

    UIView* viewAt(CGPoint point) { return window->hitTest(point); }
    CGPoint middleOf(CGRect rect) const
    {
        return CGPointMake(rect.origin.x + rect.size.width / 2, rect.origin.y + rect.size.height / 2);
    }
    void touch(backend::TouchPhase phase, CGPoint point)
    {
        // The finger is 1 in each phase, so that the end of a tap belongs to its beginning.
        run.touchInput({phase, {{1, static_cast<float>(point.x), static_cast<float>(point.y)}}});
    }
    void tap(CGPoint point)
    {
        touch(backend::TouchPhase::began, point);
        touch(backend::TouchPhase::ended, point);
    }

    HeadlessHost host;
    // Built from the host's backend, so host has to stay declared above it: members are made in
    // the order of their declaration and destroyed in reverse.
    UIApplicationRun run{UIApplication::sharedApplication(), host.backend()};
    TemporaryFolder home;
    ScopedEnvironment environment;
    Ref<PelorinAppDelegate> delegate = make<PelorinAppDelegate>(&NSObject::init);
    Ref<UIWindow> window = make<UIWindow>(&UIView::initWithFrame, CGRectMake(0, 0, 320, 480));
    Ref<PelorinViewController> controller =
        make<PelorinViewController>(&PelorinViewController::initWithNibName, nullptr, nullptr);
    // Small by default. The file-size case puts a larger photo here, in its own process only.
    TestPhoto photo = TestPhoto::make(30, 20);
};

// One way for the save to fail. The reason is the system's own text for the error and ends the
// alert's message, before the full stop.
struct FailedWrite {
    const char* name;
    std::function<void(SaveFailureAlert&)> arrange;   // before the pick, in the process that picks
    const char* reason;
    bool folder = false;   // Documents itself could not be made, not SavedImage written
};

// Root writes anywhere: the pick runs as a user without rights there.
void runWithoutRoot()
{
    // Without root nothing needs doing, since the folder modes already bind the process. A setuid
    // that fails ends the process with 3, as the case would otherwise write with root's rights.
    if (getuid() == 0 && setuid(65534) != 0)
        std::_Exit(3);
}

// The exit code tells which step failed: 3 the change of user, 4 the pick or an alert too early, 5
// no alert, 6 another message than expected. _Exit runs no destructors, so the fixture's objects
// in the child clean nothing up, and the parent can look at the folders as the failed write left
// them.
TEST_F(SaveFailureAlert, EachFailedWriteShowsOneAlertNamingTheFileAndWhyOnceThePickerHasGone)
{
    const std::vector<FailedWrite> cases = {
        {"a read-only Documents folder",
         [](SaveFailureAlert& test) {
             // Home stays open to the new user, so that the refusal comes from Documents, which
             // 0555 lets one enter and list but not write to. Both modes are set before root is
             // given up, while the process surely still has the right to change them.
             chmod(test.home.path().c_str(), 0755);
             chmod(test.documents().c_str(), 0555);
             runWithoutRoot();
         },
         "Permission denied"},
        {"SavedImage a folder",
         [](SaveFailureAlert& test) { std::filesystem::create_directory(test.savedImage()); }, "Is a directory"},
        {"a file-size limit",
         [](SaveFailureAlert& test) {
             // Above what the process logs, below the photo's PNG.
             static FileSizeLimit limit(16384);   // kept until the picking process ends
             // The 30 x 20 photo has just 2400 bytes of pixels at four bytes each and could fit
             // under the limit of 16384, so the write would succeed.
             test.photo = TestPhoto::makeGrainy(200, 200);
         },
         "File too large"},
        {"no Documents folder in a read-only home",
         [](SaveFailureAlert& test) {
             // SetUp has made Documents, so it goes first. Once home is 0555, a user without
             // root's rights can neither remove it nor make it again.
             std::filesystem::remove(test.documents());
             chmod(test.home.path().c_str(), 0555);
             runWithoutRoot();
         },
         "Permission denied", true},
    };
    // The cases share one fixture and one home, so each round ends by putting the folders back for
    // the next.
    for (const FailedWrite& c : cases) {
        SCOPED_TRACE(c.name);
        // For the second case this is "SavedImage could not be written in <home>/Documents: Is a
        // directory." The whole text is compared in the child, where 6 reports a difference.
        const std::string said = c.folder ? "Documents could not be created in " + home.path() + ": " + c.reason + "."
                                          : "SavedImage could not be written in " + documents() + ": " + c.reason + ".";
        // Each in a process of its own: a limit or a user id taken on stays there.
        EXPECT_EXIT(
            {
                c.arrange(*this);
                if (!pickAndClose())
                    std::_Exit(4);
                UIAlertView* alert = run.writeFailureAlert();
                if (!alert)
                    std::_Exit(5);
                std::fprintf(stderr, "[%s] [%s]\n", alert->title()->UTF8String().c_str(),
                             alert->message()->UTF8String().c_str());
                std::_Exit(alert->message()->UTF8String() == said ? 0 : 6);
            },
            testing::ExitedWithCode(0), "\\[File Not Saved\\] \\[");
        // From here on the parent looks at what the child left on disk. In the second case
        // SavedImage exists, but as a folder, so this holds there too.
        EXPECT_FALSE(std::filesystem::is_regular_file(savedImage()));
        EXPECT_EQ(std::filesystem::exists(documents()), !c.folder);
        // Documents is not listed where it could not be made, since there is no folder to read.
        const std::vector<std::string> left = c.folder ? std::vector<std::string>{} : filesIn(documents());
        // SavedImage may remain only as the folder which the second case made: the check above has
        // ruled out a regular file.
        EXPECT_TRUE(left.empty() || left == std::vector<std::string>{"SavedImage"}) << "no staged file is left";
        std::filesystem::remove_all(savedImage());
        // Home must be writable again before Documents can be made in it. Where Documents is still
        // there, create_directory leaves it alone and the chmod after it undoes 0555.
        chmod(home.path().c_str(), 0755);
        std::filesystem::create_directory(documents());
        chmod(documents().c_str(), 0755);
    }
}

TEST_F(SaveFailureAlert, ASuccessfulSaveShowsNoAlert)
{
    ASSERT_TRUE(pickAndClose());
    EXPECT_TRUE(std::filesystem::is_regular_file(savedImage()));
    // A second more and another pass, so that an alert that came late would be caught too.
    host.runFor(1.0);
    run.displayPass();
    EXPECT_EQ(run.writeFailureAlert(), nullptr);
    // The middle of the 320 x 480 window reaches the controller's view, so neither the picker nor
    // an alert lies over it.
    EXPECT_EQ(viewAt(CGPointMake(160, 240)), controller->view());
}

// A folder in SavedImage's place makes each pick fail anew, so every way of dismissal gets an
// alert of its own from the same fixture.
TEST_F(SaveFailureAlert, TheAlertTakesEveryTouchUntilOKReturnEnterOrEscapeTakesItAway)
{
    std::filesystem::create_directory(savedImage());
    struct Dismissal {
        const char* name;
        std::function<void(SaveFailureAlert&, UIAlertView*)> dismiss;
    };
    const std::vector<Dismissal> dismissals = {
        {"a tap on OK",
         [](SaveFailureAlert& test, UIAlertView* alert) { test.tap(test.middleOf(alert->cancelButtonFrame())); }},
        {"Return", [](SaveFailureAlert& test, UIAlertView*) { test.run.keyInput({UIKeyboardHIDUsageKeyboardReturnOrEnter}); }},
        {"Enter", [](SaveFailureAlert& test, UIAlertView*) { test.run.keyInput({UIKeyboardHIDUsageKeypadEnter}); }},
        {"Escape", [](SaveFailureAlert& test, UIAlertView*) { test.run.keyInput({UIKeyboardHIDUsageKeyboardEscape}); }},
    };
    for (const Dismissal& d : dismissals) {
        SCOPED_TRACE(d.name);
        ASSERT_TRUE(pickAndClose());
        // Holds a reference of its own, because the alert is still asked whether it is visible
        // after the run no longer returns it.
        Ref<UIAlertView> alert(run.writeFailureAlert());
        ASSERT_NE(alert, nullptr);

        // The dimmed screen and the panel beside the button take touches and do nothing.
        for (const CGPoint point : {CGPointMake(160, 40), CGPointMake(160, 440), middleOf(alert->panelFrame())})
            EXPECT_EQ(viewAt(point), alert.get()) << point.x << ", " << point.y;
        // Neither a tap outside the button nor a key other than the three may dismiss. The pass
        // afterwards gives a wrong dismissal the chance to show.
        tap(CGPointMake(160, 40));
        run.keyInput({UIKeyboardHIDUsageKeyboardSpacebar});
        run.displayPass();
        EXPECT_EQ(run.writeFailureAlert(), alert.get()) << "only its button and its keys take it away";

        // The pass after the dismissal would also bring up a second alert, so the null below shows
        // that one failed save gives just one.
        d.dismiss(*this, alert);
        run.displayPass();
        EXPECT_EQ(run.writeFailureAlert(), nullptr);
        EXPECT_FALSE(alert->isVisible());
        EXPECT_EQ(viewAt(CGPointMake(160, 240)), controller->view()) << "the cube is touchable again";
    }
}

// Both writes fail before the first display pass, so two failures are waiting when it runs. No
// picker is involved: the folder "missing" does not exist, which is enough for the write to fail.
TEST_F(SaveFailureAlert, FailuresThatComeTogetherShowOneAlertAfterTheOther)
{
    Ref<NSData> data = NSData::dataWithBytes("bytes", 5);
    for (const char* name : {"first", "second"})
        EXPECT_FALSE(data->writeToFile(NSString::literal(home.file(std::string("missing/") + name)), true));
    std::vector<std::string> shown;
    // Each round reads the alert on show, takes it away with Return and runs a pass that may bring
    // the next. The loop ends at the first pass that leaves none.
    for (run.displayPass(); UIAlertView* alert = run.writeFailureAlert(); run.displayPass()) {
        shown.push_back(alert->message()->UTF8String());
        run.keyInput({UIKeyboardHIDUsageKeyboardReturnOrEnter});
        // Stops at a third alert, so that one which never goes away fails the test in place of
        // looping forever.
        ASSERT_LE(shown.size(), 2u);
    }
    const std::string folder = home.file("missing");
    EXPECT_EQ(shown, (std::vector<std::string>{"first could not be written in " + folder + ": No such file or directory.",
                                               "second could not be written in " + folder +
                                                   ": No such file or directory."}));
}

}
