// The photo library kept current while the picker runs: a real folder
// changed under a picker that watches it, and the kernel's watches as they
// come and run out.

#include "HeadlessHost.h"
#include "LogCapture.h"
#include "PhotoFiles.h"
#include "Photos/LibraryWatcher.h"
#include "ScopedEnvironment.h"
#include "ScratchFolder.h"
#include "UIKit/ImagePicker/PhotoGridView.h"
#include "UIKit/UIImagePickerController.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UITouchTracker.h"
#include "UIKit/UIWindow.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <sys/inotify.h>
#include <thread>

namespace {

using namespace std::chrono_literals;

// Shows a picker in a headless window over a scratch library of two albums, Trip and Home, with
// watching switched on. Tests change the real folder, then poll the picker through the helpers
// below, because news of a change arrives from another thread and has to pass through the main run
// loop.
class LiveLibrary : public testing::Test {
protected:
    void SetUp() override
    {
        // Set before any UI exists, so that whatever is cached under the XDG folder stays out of
        // the user's own cache.
        environment.set("XDG_CACHE_HOME", (scratch / "cache"));
        writePhoto(library + "/Trip/a.png", {255, 0, 0}, 1'600'000'100);
        writePhoto(library + "/Home/h.png", {0, 0, 0}, 1'600'000'000);
        window = make<UIWindow>(&UIWindow::initWithFrame, UIScreen::mainScreen()->bounds());
        presenter = make<UIViewController>(&UIViewController::initWithNibName, nullptr, nullptr);
        window->addSubview(presenter->view());
        window->makeKeyAndVisible();
        // The folder and the watching are settings of the class, not of one picker, so they are in
        // place before the picker is made and TearDown has to undo them.
        UIImagePickerController::setLibraryFolder(library);
        // SetUp runs after construction, so this virtual call reaches a derived fixture's options;
        // from the base constructor it would not.
        UIImagePickerController::setWatchesLibrary(true, options());
        picker = make<UIImagePickerController>(&UIImagePickerController::init);
        presenter->presentModalViewController(picker, false);
        host.runFor(0);
        // The grid is picked out by its type among the direct subviews; `grid` stays null if none
        // matches.
        for (UIView* view : picker->view()->subviews())
            if (auto* found = dynamic_cast<PhotoGridView*>(view))
                grid = found;
    }
    void TearDown() override
    {
        // The picker is dismissed and let go before watching stops and the folder is cleared. Both
        // settings outlive the fixture, so without the reset the next test would start with this
        // one's library.
        presenter->dismissModalViewControllerAnimated(false);
        picker = nullptr;
        UIImagePickerController::setWatchesLibrary(false);
        UIImagePickerController::setLibraryFolder({});
    }

    virtual photos::LibraryWatcher::Options options() { return {}; }

    // Runs the main run loop until the picker shows what is asked for, or
    // gives up after some seconds: the change comes from the kernel, on the
    // watcher's thread.
    bool eventually(const std::function<bool()>& shown)
    {
        // The sleeps alone add up to 4 seconds of real time, which the watcher's thread needs,
        // while the host is run for 8 seconds of its own. The condition is tested after each run
        // of the loop, so a true result returns early.
        for (int round = 0; round < 400; ++round) {
            host.runFor(0.02);
            if (shown())
                return true;
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }

    bool picks(const std::string& photo)
    {
        std::string failure;
        return picker->pointToPick(library + "/" + photo, failure).has_value();
    }

    // Where the photo's square is in its album, newest first.
    std::optional<std::size_t> placeOf(const std::string& photo)
    {
        std::string failure;
        // Asked first, because the search below looks only in the album the grid holds after this
        // call. No point to pick, no album, or a photo missing from it all give an empty result.
        if (!picker->pointToPick(library + "/" + photo, failure))
            return std::nullopt;
        const photos::Album* album = grid->album();
        for (std::size_t i = 0; album && i < album->photos.size(); ++i)
            if (album->photos[i].path == library + "/" + photo)
                return i;
        return std::nullopt;
    }

    // The middle of the grid's first square, its thumbnail drawn: 0xRRGGBB.
    std::uint32_t firstSquare()
    {
        // Drawing and running the loop alternate, so a thumbnail that becomes ready while the loop
        // runs is drawn by the next pass.
        for (int pass = 0; pass < 3; ++pass) {
            grid->displayIfNeeded();
            host.runFor(0);
        }
        CGImage* pixels = grid->layer()->contents();
        const auto* row = reinterpret_cast<const std::uint32_t*>(pixels->row(4 + 37));
        // The mask drops the top byte of the 32-bit pixel: a photo written as {0, 0, 255} reads
        // back as 0x0000FF.
        return row[4 + 37] & 0xFFFFFF;
    }

    // Order matters here: `library` is built from `scratch`, so the folder comes first.
    // Destruction runs the other way, so the picker, presenter and window go before the host, the
    // log and the folder they were used with.
    ScratchFolder scratch;
    ScopedEnvironment environment;
    const std::string library = scratch / "Pictures";
    LogCapture log;
    HeadlessHost host;
    Ref<UIWindow> window;
    Ref<UIViewController> presenter;
    Ref<UIImagePickerController> picker;
    // Borrowed from the picker's view tree, not owned, so it is good only while the picker lives.
    PhotoGridView* grid = nullptr;
    UITouchTracker tracker;
};

// One long story in which each step starts from the folder and the shown album that the step
// before left behind.
TEST_F(LiveLibrary, TheShownAlbumsAndGridFollowTheFolder)
{
    ASSERT_TRUE(picker->showsAlbums());
    ASSERT_EQ(placeOf("Trip/a.png"), 0u);

    // The number 1'600'000'200 is above the 1'600'000'100 of a.png, so the new photo takes place 0
    // and pushes a.png to 1.
    writePhoto(library + "/Trip/new.png", {0, 255, 0}, 1'600'000'200);
    EXPECT_TRUE(eventually([&] { return placeOf("Trip/new.png") == 0u; })) << "a photo added";
    EXPECT_EQ(placeOf("Trip/a.png"), 1u);
    EXPECT_TRUE(eventually([&] { return firstSquare() == 0x00FF00; }));

    // The time is the same as for the green photo, so a check of whole seconds alone would miss
    // this change; the square must still turn from green to blue.
    writePhoto(library + "/Trip/new.png", {0, 0, 255}, 1'600'000'200, 60, 50);
    EXPECT_TRUE(eventually([&] { return firstSquare() == 0x0000FF; })) << "a photo replaced within its second";

    std::filesystem::remove(library + "/Trip/new.png");
    EXPECT_TRUE(eventually([&] { return !picks("Trip/new.png"); })) << "a photo removed";
    EXPECT_EQ(placeOf("Trip/a.png"), 0u);
    EXPECT_EQ(picker->title(), "Trip");

    // Three levels of folders appear almost at once, so the photo must be found even though none
    // of them was there when watching began.
    writePhoto(library + "/Beach/2024/05/b.png", {1, 2, 3}, 1'600'000'000);
    EXPECT_TRUE(eventually([&] { return picks("Beach/2024/05/b.png"); })) << "an album added, photos deep in it";
    writePhoto(library + "/Beach/2024/06/c.png", {1, 2, 3}, 1'600'000'300);
    EXPECT_TRUE(eventually([&] { return placeOf("Beach/2024/06/c.png") == 0u; })) << "a folder added in an album";

    // The album shown goes: back to the list.
    std::filesystem::remove_all(library + "/Beach");
    EXPECT_TRUE(eventually([&] { return picker->showsAlbums(); })) << "an album removed";
    EXPECT_FALSE(picks("Beach/2024/06/c.png"));

    // Emptied, an album goes; the one left opens when its list would hold it alone.
    std::filesystem::remove(library + "/Home/h.png");
    EXPECT_TRUE(eventually([&] { return !picks("Home/h.png"); })) << "an album emptied";
}

TEST_F(LiveLibrary, NothingMovesUnderAFingerThatIsDownUntilItLifts)
{
    // Besides checking the start, this leaves the grid holding the Trip album, whose photo count
    // is read below.
    ASSERT_EQ(placeOf("Trip/a.png"), 0u);
    const CGPoint onGrid = CGPointMake(160, 300);
    tracker.touchInput({backend::TouchPhase::began, {{1, onGrid.x, onGrid.y}}});
    writePhoto(library + "/Trip/new.png", {0, 255, 0}, 1'600'000'200);
    for (int round = 0; round < 100; ++round) {   // a second, and more, of real time
        host.runFor(0.02);
        std::this_thread::sleep_for(15ms);
    }
    // The grid is read directly, still with its one photo, although the file has been on disk for
    // at least 1.5 seconds.
    EXPECT_EQ(grid->album()->photos.size(), 1u);
    tracker.touchInput({backend::TouchPhase::ended, {{1, onGrid.x, onGrid.y}}});
    // A run of no length is enough: the change held back is applied on the lift, without waiting
    // for more news from the kernel.
    host.runFor(0);
    EXPECT_EQ(grid->album()->photos.size(), 2u);
    EXPECT_EQ(grid->album()->photos[0].path, library + "/Trip/new.png");
}

// The kernel's limit of watches, reached at the third folder.
class LiveLibraryAtTheWatchLimit : public LiveLibrary {
protected:
    photos::LibraryWatcher::Options options() override
    {
        photos::LibraryWatcher::Options limited;
        // The first two folders get real watches; the third and later ones fail with ENOSPC, which
        // is how inotify_add_watch reports that the limit of watches is reached. The lambda keeps
        // `this`, so the options must not be used after the fixture is gone.
        limited.addWatch = [this](int inotify, const char* folder, std::uint32_t mask) {
            if (++watches > 2) {
                errno = ENOSPC;
                return -1;
            }
            return inotify_add_watch(inotify, folder, mask);
        };
        return limited;
    }

    // Atomic, so the hook may count from the watcher's thread as well as the test's.
    std::atomic<int> watches = 0;
};

TEST_F(LiveLibraryAtTheWatchLimit, SaysSoOnceAndReadsTheLibraryAgainAtEachShowing)
{
    host.runFor(0.1);
    writePhoto(library + "/Trip/new.png", {0, 255, 0}, 1'600'000'200);
    std::this_thread::sleep_for(300ms);
    host.runFor(0.5);
    // With the watches failed, the new photo goes unnoticed even after a wait and a run of the
    // loop.
    EXPECT_FALSE(picks("Trip/new.png"));
    // Shown twice, so that the single message checked below also proves that a later showing does
    // not repeat it.
    for (int showing = 0; showing < 2; ++showing) {
        presenter->dismissModalViewControllerAnimated(false);
        presenter->presentModalViewController(picker, false);
        host.runFor(0);
    }
    EXPECT_EQ(placeOf("Trip/new.png"), 0u);
    ASSERT_EQ(log.messages().size(), 1u) << log.text();
    EXPECT_NE(log.messages()[0].find("the system's limit of inotify watches is reached"), std::string::npos);
}

TEST(LibraryWatching, TheWatchLimitIsSaidOnceAndNothingStaysWatched)
{
    ScratchFolder scratch;
    for (const char* folder : {"a", "b", "c", "d"})
        std::filesystem::create_directories(scratch / folder);
    int calls = 0;
    photos::LibraryWatcher::Options options;
    options.addWatch = [&](int inotify, const char* folder, std::uint32_t mask) {
        // Only the third call fails. A fourth would succeed in the kernel, so the refusal of "d"
        // shows that the watcher does not try again once it has failed.
        if (++calls == 3) {
            errno = ENOSPC;
            return -1;
        }
        return inotify_add_watch(inotify, folder, mask);
    };
    LogCapture log;
    photos::LibraryWatcher watcher([] {}, options);
    EXPECT_TRUE(watcher.watch(scratch / "a"));
    EXPECT_TRUE(watcher.watch(scratch / "b"));
    EXPECT_EQ(watcher.watchCount(), 2u);
    EXPECT_FALSE(watcher.watch(scratch / "c"));
    EXPECT_FALSE(watcher.watch(scratch / "d"));
    EXPECT_TRUE(watcher.failed());
    // The two watches that had been granted are given up as well, so the count falls from 2 to 0.
    EXPECT_EQ(watcher.watchCount(), 0u);
    ASSERT_EQ(log.messages().size(), 1u) << log.text();
    EXPECT_NE(log.messages()[0].find("the system's limit of inotify watches is reached"), std::string::npos);
}

TEST(LibraryWatching, AChangeIsToldOnceItSettlesAndFoldersNoLongerListedAreLetGo)
{
    ScratchFolder scratch;
    std::filesystem::create_directories(scratch / "a/b");
    std::atomic<int> told = 0;
    photos::LibraryWatcher watcher([&] { ++told; });
    watcher.watch(scratch / "a");
    // An inotify watch covers one folder and not those inside it, so the subfolder is added by
    // itself.
    watcher.watch(scratch / "a/b");
    for (int i = 0; i < 20; ++i)   // a copy of many photos
        writeTextFile(scratch / ("a/b/p" + std::to_string(i) + ".png"), "x");
    writeTextFile(scratch / "a/.hidden", "x");
    // Waits up to 3 seconds for the first call. The further 300 ms after it give a second call
    // time to show up, so the count of 1 means the twenty files were told as one change.
    for (int wait = 0; wait < 300 && told == 0; ++wait)
        std::this_thread::sleep_for(10ms);
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(told, 1);
    watcher.keepOnly({scratch / "a"});
    EXPECT_EQ(watcher.watchCount(), 1u);
    writeTextFile(scratch / "a/b/more.png", "x");   // in a folder let go
    writeTextFile(scratch / "a/.hidden", "y");        // hidden
    // Nothing should arrive, so there is no event to wait for; a fixed pause longer than the
    // earlier one has to do.
    std::this_thread::sleep_for(400ms);
    EXPECT_EQ(told, 1);
}

}
