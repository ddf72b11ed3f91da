// The photo picker over a large library: how long from the tap until the
// first screen of thumbnails is on screen, with the thumbnail cache empty
// and then filled, and the longest gap between two frames while thumbnails
// and then a picked photo are decoded. Real clock, real worker threads.

#include "CommandLine.h"
#include "Stopwatch.h"

#include "Foundation/NSRunLoop.h"
#include "Foundation/NSTimer.h"
#include "Foundation/WorkQueue.h"
#include "UIKit/UIImage.h"
#include "UIKit/UIImagePickerController.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UITouchTracker.h"
#include "UIKit/UIWindow.h"

#include <jpeglib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// One photo of the size a phone takes, in smooth colour so that it compresses
// as photos do.
void writePhoto(const fs::path& path, int width, int height)
{
    std::vector<unsigned char> row(static_cast<std::size_t>(width) * 3);
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        throw std::runtime_error("cannot write " + path.string());
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 90, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        const int y = static_cast<int>(info.next_scanline);
        for (int x = 0; x < width; ++x) {
            row[static_cast<std::size_t>(x) * 3 + 0] = static_cast<unsigned char>(x * 255 / width);
            row[static_cast<std::size_t>(x) * 3 + 1] = static_cast<unsigned char>(y * 255 / height);
            row[static_cast<std::size_t>(x) * 3 + 2] = static_cast<unsigned char>((x ^ y) & 0x3F);
        }
        JSAMPROW rows[] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::fclose(file);
}

// The photos: one file, and hard links to it under other names, so that a
// thousand 12-megapixel photos take the disk space of one.
void makeLibrary(const fs::path& folder, int count, int width, int height)
{
    fs::create_directories(folder);
    const fs::path first = folder / "photo0000.jpg";
    writePhoto(first, width, height);
    for (int i = 1; i < count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "photo%04d.jpg", i);
        fs::create_hard_link(first, folder / name);
    }
}

// Frames: a timer at the screen's rate, and the longest time between two of its fires.
class FrameGaps {
public:
    FrameGaps()
    {
        timer_ = Ref<NSTimer>(NSTimer::scheduledTimerWithTimeInterval(1.0 / 60.0, true, [this](NSTimer*) {
            const double now = clock_.elapsedSeconds();
            longest_ = std::max(longest_, now - last_);
            last_ = now;
        }));
    }
    ~FrameGaps() { timer_->invalidate(); }
    void restart()
    {
        clock_.restart();
        last_ = 0;
        longest_ = 0;
    }
    double longest() const { return longest_; }

private:
    bench::Stopwatch clock_;
    Ref<NSTimer> timer_;
    double last_ = 0;
    double longest_ = 0;
};

struct Screen {
    Ref<UIWindow> window = make<UIWindow>(&UIWindow::initWithFrame, UIScreen::mainScreen()->bounds());
    Ref<UIViewController> presenter = make<UIViewController>(&UIViewController::initWithNibName, nullptr, nullptr);
    Screen()
    {
        window->addSubview(presenter->view());
        window->makeKeyAndVisible();
    }
    void displayPass()
    {
        window->layoutIfNeeded();
        window->displayIfNeeded();
    }
};

// Runs the main run loop, with a display pass on each turn, until `done`
// holds right after a display pass.
template <class Done>
void runUntil(Screen& screen, Done done)
{
    for (;;) {
        screen.displayPass();
        if (done())
            return;
        NSRunLoop::mainRunLoop()->runFor(0.001);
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
