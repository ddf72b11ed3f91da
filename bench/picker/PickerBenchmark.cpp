// The photo picker over a large library: how long from the tap until the
// first screen of thumbnails is on screen, with the thumbnail cache empty
// and then filled, and the longest gap between two frames while thumbnails
// and then a picked photo are decoded. Real clock, real worker threads.

#include "CommandLine.h"
#include "PickerBench.h"
#include "Stopwatch.h"

#include "Foundation/NSRunLoop.h"
#include "Foundation/NSTimer.h"
#include "Foundation/WorkQueue.h"
#include "UIKit/UIImage.h"
#include "UIKit/UIImagePickerController.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UITouchTracker.h"
#include "UIKit/UIWindow.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

using bench::FrameGaps;
using bench::runUntil;
using Screen = bench::PickerScreen;

// The photos: one file, and hard links to it under other names, so that a
// thousand 12-megapixel photos take the disk space of one.
void makeLibrary(const fs::path& folder, int count, int width, int height)
{
    fs::create_directories(folder);
    const fs::path first = folder / "photo0000.jpg";
    bench::writeJPEG(first, width, height);
    for (int i = 1; i < count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "photo%04d.jpg", i);
        fs::create_hard_link(first, folder / name);
    }
}

class PickedPhoto : public UIImagePickerControllerDelegate {
public:
    bool arrived = false;
    void imagePickerController(UIImagePickerController* picker, UIImage*, NSDictionary*) override
    {
        arrived = true;
        picker->dismissModalViewControllerAnimated(false);
    }
};

// From the tap to the first screen of thumbnails on screen, in seconds.
double openPicker(Screen& screen, FrameGaps& gaps, Ref<UIImagePickerController>& picker)
{
    NSRunLoop* runLoop = NSRunLoop::mainRunLoop();
    picker = make<UIImagePickerController>(&UIImagePickerController::init);
    gaps.restart();
    bench::Stopwatch tap;
    screen.presenter->presentModalViewController(picker, false);
    // Done once the album shows and a display pass of it asked for no thumbnail
    // it does not have.
    runUntil(screen, [&] { return !picker->showsAlbums() && runLoop->awaitedWork() == 0; });
    return tap.elapsedSeconds();
}

}

int main(int argc, char* argv[])
{
    try {
        const bench::CommandLine options(argc, argv, {"photos", "width", "height", "folder"});
        const int count = static_cast<int>(options.integer("photos", 1000));
        const int width = static_cast<int>(options.integer("width", 4000));
        const int height = static_cast<int>(options.integer("height", 3000));
        const fs::path folder = options.text("folder", (fs::temp_directory_path() / "pelorin-picker-bench").string());

        fs::remove_all(folder);
        std::printf("making %d photos of %d x %d in %s ...\n", count, width, height, folder.c_str());
        makeLibrary(folder / "Pictures", count, width, height);
        setenv("XDG_CACHE_HOME", (folder / "cache").c_str(), 1);
        UIImagePickerController::setLibraryFolder((folder / "Pictures").string());

        Screen screen;
        FrameGaps gaps;
        Ref<UIImagePickerController> picker;
        const double cold = openPicker(screen, gaps, picker);
        const double coldGap = gaps.longest();
        screen.presenter->dismissModalViewControllerAnimated(false);
        picker = nullptr;
        const double warm = openPicker(screen, gaps, picker);
        const double warmGap = gaps.longest();

        // A pick of the first photo: opened whole on a worker while frames go on.
        PickedPhoto delegate;
        picker->setDelegate(&delegate);
        std::string failure;
        const std::optional<CGPoint> point = picker->pointToPick((folder / "Pictures/photo0000.jpg").string(), failure);
        if (!point)
            throw std::runtime_error(failure);
        UITouchTracker tracker;
        gaps.restart();
        bench::Stopwatch pick;
        tracker.touchInput({backend::TouchPhase::began, {{1, point->x, point->y}}});
        tracker.touchInput({backend::TouchPhase::ended, {{1, point->x, point->y}}});
        runUntil(screen, [&] { return delegate.arrived; });
        const double picked = pick.elapsedSeconds();
        const double pickGap = gaps.longest();

        std::printf("workers: %u\n", WorkQueue::defaultThreadCount());
        std::printf("first screen of thumbnails, cache empty:  %7.1f ms (goal 300 ms); longest frame gap %5.1f ms\n",
                    cold * 1e3, coldGap * 1e3);
        std::printf("first screen of thumbnails, cache filled: %7.1f ms (goal 50 ms);  longest frame gap %5.1f ms\n",
                    warm * 1e3, warmGap * 1e3);
        std::printf("picked photo opened:                      %7.1f ms;               longest frame gap %5.1f ms "
                    "(goal 50 ms)\n",
                    picked * 1e3, pickGap * 1e3);
        NSRunLoop::mainRunLoop()->invalidateAll();
        picker = nullptr;
        fs::remove_all(folder);
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "bench_picker: %s\n", error.what());
        return 1;
    }
}
