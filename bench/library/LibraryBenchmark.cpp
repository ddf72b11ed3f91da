// The photo library as large as people keep it: photos in folders two
// levels deep (years, then camera folders), 10,000 and 100,000 of them. Each
// measurement runs in a process of its own (this program again, with
// --child), the sizes taking turns, on the real clock with the picker's
// worker threads and the thumbnail cache empty:
//
// - the tap to the list of albums on screen, and to its covers drawn; the CPU
//   time of the process meanwhile; the memory it added (peak resident set);
// - in the 100,000: the tap on an album of 10,000 to its first screen of
//   thumbnails; a photo copied into it until it is on screen; flings through
//   it from end to end, and the longest gap between two frames meanwhile.

#include "CPUTime.h"
#include "CommandLine.h"
#include "PickerBench.h"
#include "Statistics.h"
#include "Stopwatch.h"

#include "Foundation/NSRunLoop.h"
#include "UIKit/ImagePicker/PhotoGridView.h"
#include "UIKit/UIImagePickerController.h"
#include "UIKit/UITouchTracker.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int albums = 10;
constexpr int photosAFolder = 100;

// Albums of years, each of camera folders; every photo a hard link to its
// album's one file, so that the library takes the disk space of ten photos.
void makeLibrary(const fs::path& folder, int photos, int width, int height)
{
    const int foldersAnAlbum = photos / albums / photosAFolder;
    for (int album = 0; album < albums; ++album) {
        const fs::path year = folder / std::to_string(2015 + album);
        const fs::path source = year / "source.jpg.original";
        fs::create_directories(year);
        bench::writeJPEG(source, width, height);
        for (int camera = 0; camera < foldersAnAlbum; ++camera) {
            char name[32];
            std::snprintf(name, sizeof name, "%03dCANON", 100 + camera);
            const fs::path inside = year / name;
            fs::create_directories(inside);
            for (int i = 0; i < photosAFolder; ++i) {
                std::snprintf(name, sizeof name, "IMG_%04d.JPG", i);
                fs::create_hard_link(source, inside / name);
            }
        }
    }
}

std::size_t kibibytesIn(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0)
            return std::stoul(line.substr(std::string(field).size()));
    return 0;
}

template <class View>
View* viewIn(UIImagePickerController* picker)
{
    for (UIView* view : picker->view()->subviews())
        if (auto* found = dynamic_cast<View*>(view))
            return found;
    throw std::runtime_error("the picker has no such view");
}

// A fling up through the grid: the finger down, moving fast, lifting.
// `displayPass` draws each frame the finger is seen in.
void fling(UITouchTracker& tracker, const std::function<void()>& displayPass)
{
    NSRunLoop* runLoop = NSRunLoop::mainRunLoop();
    tracker.touchInput({backend::TouchPhase::began, {{1, 160, 420}}});
    for (float y = 380; y >= 100; y -= 70) {
        runLoop->runFor(0.004);
        displayPass();
        tracker.touchInput({backend::TouchPhase::moved, {{1, 160, y}}});
    }
    tracker.touchInput({backend::TouchPhase::ended, {{1, 160, 100}}});
}

int child(const fs::path& folder, bool wholeRun)
{
    setenv("XDG_CACHE_HOME", (folder / "cache").c_str(), 1);
    UIImagePickerController::setLibraryFolder((folder / "Pictures").string());
    UIImagePickerController::setWatchesLibrary(true);
    NSRunLoop* runLoop = NSRunLoop::mainRunLoop();
    bench::PickerScreen screen;
    bench::FrameGaps gaps;
    Ref<UIImagePickerController> picker = make<UIImagePickerController>(&UIImagePickerController::init);
    screen.displayPass();

    std::ofstream("/proc/self/clear_refs") << "5";   // the peak starts from here
    const std::size_t before = kibibytesIn("VmRSS:");
    const double cpuBefore = bench::processCPUSeconds();
    bench::Stopwatch tap;
    screen.presenter->presentModalViewController(picker, false);
    PhotoGridView* grid = viewIn<PhotoGridView>(picker);
    // The list is on screen once a display pass drew rows; the covers once it
    // asked for no thumbnail it lacks.
    double listShown = 0;
    runUntil(screen, [&] {
        if (listShown == 0 && picker->hasReadLibrary() && picker->showsAlbums())
            listShown = tap.elapsedSeconds();
        return listShown > 0 && runLoop->awaitedWork() == 0;
    });
    const double coversShown = tap.elapsedSeconds();
    const double cpu = bench::processCPUSeconds() - cpuBefore;
    const std::size_t added = kibibytesIn("VmHWM:") - before;
    std::printf("list %.4f covers %.4f cpu %.4f added %zu\n", listShown, coversShown, cpu, added);
    if (!wholeRun)
        return 0;

    // The first album: 10,000 photos.
    UITouchTracker tracker;
    gaps.restart();
    bench::Stopwatch albumTap;
    tracker.touchInput({backend::TouchPhase::began, {{1, 160, 44 + 28}}});
    tracker.touchInput({backend::TouchPhase::ended, {{1, 160, 44 + 28}}});
    runUntil(screen, [&] { return !picker->showsAlbums() && runLoop->awaitedWork() == 0; });
    const double gridShown = albumTap.elapsedSeconds();
    const std::size_t inAlbum = grid->album()->photos.size();

    // A photo copied in: written beside the library, moved into the album.
    const fs::path album = grid->album()->folder;
    const fs::path copied = album / "100CANON/IMG_9999.JPG";
    fs::remove(copied);
    bench::writeJPEG(folder / "copy.jpg", 640, 480);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    bench::Stopwatch change;
    fs::rename(folder / "copy.jpg", copied);
    runUntil(screen, [&] {
        return !grid->album()->photos.empty() && grid->album()->photos[0].path == copied.string() &&
               runLoop->awaitedWork() == 0;
    });
    const double changeShown = change.elapsedSeconds();

    // End to end, fling after fling; the longest display pass meanwhile.
    double longestPass = 0;
    double longestPassCPU = 0;
    // The passes under the finger count as much as those of the glide after it.
    const auto timedPass = [&] {
        bench::Stopwatch pass;
        const double cpuBefore = bench::threadCPUSeconds();
        screen.displayPass();
        longestPass = std::max(longestPass, pass.elapsedSeconds());
        longestPassCPU = std::max(longestPassCPU, bench::threadCPUSeconds() - cpuBefore);
    };
    const auto timedPasses = [&](const std::function<bool()>& done) {
        for (;;) {
            timedPass();
            if (done())
                return;
            runLoop->runFor(0.001);
        }
    };
    gaps.restart();
    const double bottom = 4 + static_cast<double>((grid->album()->photos.size() + 3) / 4) * 79 - grid->frame().size.height;
    int flings = 0;
    bench::Stopwatch scrolling;
    while (grid->contentOffset() < bottom - 1 && flings < 500) {
        fling(tracker, timedPass);
        ++flings;
        timedPasses([&] { return !grid->isDecelerating(); });
    }
    const double scrolled = scrolling.elapsedSeconds();
    std::printf("grid %.4f photos %zu change %.4f flings %d scroll %.3f longest %.4f pass %.4f (cpu %.4f) reached %d\n",
                gridShown, inAlbum, changeShown, flings, scrolled, gaps.longest(), longestPass, longestPassCPU,
                grid->contentOffset() >= bottom - 1 ? 1 : 0);
    fs::remove(copied);
    screen.presenter->dismissModalViewControllerAnimated(false);
    runLoop->invalidateAll();
    return 0;
}

struct ListRun {
    double list, covers, cpu;
    double added;
};

std::string runChild(const std::string& self, const fs::path& folder, bool whole)
{
    fs::remove_all(folder / "cache");
    const std::string command = "'" + self + "' --child " + (whole ? "whole" : "list") + " --folder '" +
                                folder.string() + "'";
    std::unique_ptr<FILE, int (*)(FILE*)> output(popen(command.c_str(), "r"), pclose);
    if (!output)
        throw std::runtime_error("cannot run " + command);
    std::string text;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, output.get()))
        text += buffer;
    return text;
}

ListRun listRunOf(const std::string& text)
{
    ListRun run{};
    if (std::sscanf(text.c_str(), "list %lf covers %lf cpu %lf added %lf", &run.list, &run.covers, &run.cpu,
                    &run.added) != 4)
        throw std::runtime_error("a child said: " + text);
    return run;
}

}

int main(int argc, char* argv[])
{
    try {
        const bench::CommandLine options(argc, argv, {"child", "folder", "runs", "width", "height", "keep"});
        const fs::path folder = options.text("folder", (fs::temp_directory_path() / "pelorin-library-bench").string());
        const std::string mode = options.text("child", "");
        if (!mode.empty())
            return child(folder, mode == "whole");

        const long runs = options.integer("runs", 5);
        const long longWidth = options.integer("width", 4000);
        const long longHeight = options.integer("height", 3000);
        if (runs < 1)
            throw std::invalid_argument("--runs takes 1 or more");
        if (longWidth < 1 || longHeight < 1 || longWidth > 20000 || longHeight > 20000)
            throw std::invalid_argument("--width and --height take 1 to 20000");
        const int width = static_cast<int>(longWidth);
        const int height = static_cast<int>(longHeight);
        const fs::path small = folder / "10000";
        const fs::path large = folder / "100000";
        if (!fs::exists(large / "Pictures") || !fs::exists(small / "Pictures")) {
            fs::remove_all(folder);
            std::printf("making 10,000 and 100,000 photos of %d x %d in %s ...\n", width, height, folder.c_str());
            makeLibrary(small / "Pictures", 10'000, width, height);
            makeLibrary(large / "Pictures", 100'000, width, height);
        }
        const std::string self = fs::read_symlink("/proc/self/exe").string();
        // The page cache warmed, untimed.
        runChild(self, small, false);
        runChild(self, large, false);
        std::vector<ListRun> smallRuns, largeRuns;
        for (long run = 0; run < runs; ++run) {
            const bool smallFirst = run % 2 == 0;
            for (int side = 0; side < 2; ++side) {
                const bool isSmall = (side == 0) == smallFirst;
                (isSmall ? smallRuns : largeRuns).push_back(listRunOf(runChild(self, isSmall ? small : large, false)));
            }
        }
        const auto report = [](const char* name, const std::vector<ListRun>& runs) {
            std::vector<double> list, covers, cpu, added;
            for (const ListRun& run : runs) {
                list.push_back(run.list);
                covers.push_back(run.covers);
                cpu.push_back(run.cpu);
                added.push_back(run.added);
            }
            const bench::Summary listed = bench::summarize(list);
            const double cpuMedian = bench::summarize(cpu).median;
            std::printf("%-8s list on screen %7.1f ms (range %.1f to %.1f), covers %7.1f ms, cpu %7.1f ms, "
                        "memory added %6.1f MiB\n",
                        name, listed.median * 1e3, listed.minimum * 1e3, listed.maximum * 1e3,
                        bench::summarize(covers).median * 1e3, cpuMedian * 1e3, bench::summarize(added).median / 1024);
            return std::make_pair(listed.median, cpuMedian);
        };
        const auto [smallList, smallCPU] = report("10,000", smallRuns);
        const auto [largeList, largeCPU] = report("100,000", largeRuns);
        std::printf("100,000 against 10,000: list %.2fx, cpu %.2fx (goal at most 12x); list goal 500 ms, memory goal "
                    "128 MiB\n",
                    largeList / smallList, largeCPU / smallCPU);
        std::printf("%s", runChild(self, large, true).c_str());
        std::printf("(grid goal 300 ms, change goal 1 s, longest frame goal 50 ms)\n");
        if (options.text("keep", "no") != "yes")
            fs::remove_all(folder);
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "bench_library: %s\n", error.what());
        return 1;
    }
}
