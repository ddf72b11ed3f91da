// From the pick of a photo to "SavedImage" on disk, through the photo-saving
// delegate, against a bare libpng program that encodes the same pixels with
// the same settings (on one core, where the platform's encoder uses all) and
// writes them as durably; and the size of the file against libpng's default
// compression.

#include "BarePNGSave.h"
#include "BenchPhoto.h"
#include "CommandLine.h"
#include "Statistics.h"
#include "Stopwatch.h"

#include "PhotoSaving/PelorinAppDelegate.h"
#include "PelorinViewController.h"
#include "Foundation/NSData.h"
#include "UIKit/PNGEncoder.h"

#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <stdexcept>

namespace {

// Both goals are upper limits on a ratio of ours to bare libpng's, so lower is better: 230 ms
// against 200 ms gives 1.15 and meets the time goal. Missing one changes only the printed verdict,
// not the exit code.
constexpr double timeGoal = 1.2;
constexpr double sizeGoal = 1.15;

// Both files hold the same pixels, as the platform decodes them.
bool samePixels(const std::filesystem::path& one, const std::filesystem::path& other)
{
    Ref<UIImage> first = UIImage::imageWithContentsOfFile(one.string());
    Ref<UIImage> second = UIImage::imageWithContentsOfFile(other.string());
    // A file that cannot be opened or has no decoded pixels counts as different, so a failed save
    // cannot pass as a match. The layouts and rows below are read only after this test.
    if (!first || !second || !first->CGImage()->pixels() || !second->CGImage()->pixels())
        return false;
    const CGImageLayout& a = first->CGImage()->layout();
    const CGImageLayout& b = second->CGImage()->layout();
    if (a.width != b.width || a.height != b.height || a.bitsPerPixel != b.bitsPerPixel)
        return false;
    // Rows are compared one at a time and only over their visible bytes, because the two images
    // may pad their rows differently. A row of 4000 pixels at 32 bits is 4000 * 32 / 8 = 16000
    // bytes.
    for (std::size_t y = 0; y < a.height; ++y)
        if (std::memcmp(first->CGImage()->row(y), second->CGImage()->row(y), a.width * a.bitsPerPixel / 8) != 0)
            return false;
    return true;
}

const char* verdict(bool met) { return met ? "met" : "NOT met"; }

}

int main(int argc, char* argv[])
{
    try {
        const bench::CommandLine options(argc, argv, {"photo", "width", "height", "rounds", "folder"});
        const long rounds = options.integer("rounds", 7);
        // With no rounds the lists of times would stay empty and there would be no median to
        // report.
        if (rounds < 1)
            throw std::invalid_argument("--rounds takes 1 or more");
        const std::string photoPath = options.text("photo", "");
        // The width and height options are read only when no photo file is named; a file brings
        // its own size.
        Ref<UIImage> photo = photoPath.empty() ? bench::madePhoto(options.integer("width", 4000),
                                                                   options.integer("height", 3000))
                                               : bench::photoFromFile(photoPath);
        // A borrowed pointer: `photo` has to stay alive as long as `bareSave` and the report use
        // it.
        CGImage* pixels = photo->CGImage();

        // A home of the benchmark's own: the delegate saves in its Documents.
        // Absolute: a relative HOME is no home, and the platform would save in the user's own.
        const std::filesystem::path folder =
            std::filesystem::absolute(options.text("folder", std::filesystem::temp_directory_path().string())) /
            ("pelorin-bench-" + std::to_string(::getpid()));
        // The process id in the name keeps runs at the same time apart, and lets the removal at
        // the end take the whole folder.
        std::filesystem::create_directories(folder / "home");
        setenv("HOME", (folder / "home").c_str(), 1);
        // Left set, this variable would still point to the user's own configuration, whatever HOME
        // says.
        unsetenv("XDG_CONFIG_HOME");
        const std::filesystem::path saved = folder / "home/Documents/SavedImage";
        const std::filesystem::path bare = folder / "bare.png";

        Ref<PelorinAppDelegate> delegate = make<PelorinAppDelegate>(&NSObject::init);
        Ref<UIImagePickerController> picker = make<UIImagePickerController>(&UIImagePickerController::init);
        const png::Settings ours;
        // Level and strategy are copied from the encoder's own defaults, so the baseline follows
        // when those change. The leading false makes the three values count; PNG_ALL_FILTERS lets
        // libpng choose a filter for each row.
        const bench::PNGSettings same{false, ours.compressionLevel, ours.compressionStrategy, PNG_ALL_FILTERS};
        // Calls the delegate directly, with no picker on screen. The timing and the reading of
        // `saved` both rely on the file being complete when this call returns.
        auto pick = [&] { delegate->imagePickerController(picker, photo, nullptr); };
        auto bareSave = [&](const bench::PNGSettings& settings) {
            return bench::barePNGSave(pixels->pixels(), pixels->layout().width, pixels->layout().height,
                                      pixels->layout().bytesPerRow, settings, bare.string());
        };

        // One untimed save on each side warms things up and also leaves the two files that the
        // pixel check needs. Times are worth comparing only if both sides wrote the same picture.
        pick();
        const std::size_t bareSize = bareSave(same);
        if (!samePixels(saved, bare))
            throw std::runtime_error("the delegate's file and the bare one hold other pixels");

        std::vector<double> pickSeconds, bareSeconds, ratios, encodeSeconds, fromFileSeconds;
        for (long round = 0; round < rounds; ++round) {
            // Alternating which goes first spreads any drift of the machine evenly.
            double pickTime = 0, bareTime = 0;
            for (int turn = 0; turn < 2; ++turn) {
                bench::Stopwatch stopwatch;
                // In round 0 the pick takes turn 0 and the bare save turn 1; in round 1 the test
                // fails at turn 0, so the bare save goes first. Either way each runs once a round.
                if ((turn == 0) == (round % 2 == 0)) {
                    pick();
                    pickTime = stopwatch.elapsedSeconds();
                } else {
                    bareSave(same);
                    bareTime = stopwatch.elapsedSeconds();
                }
            }
            bench::Stopwatch encodeTime;
            // Encoding is timed by itself, apart from the pick. `encoded` lives until the round
            // ends, so releasing it is not counted.
            Ref<NSData> encoded = UIImagePNGRepresentation(photo);
            encodeSeconds.push_back(encodeTime.elapsedSeconds());
            if (!photoPath.empty()) {
                // As the picker hands it over: opened, its pixels not yet decoded.
                Ref<UIImage> opened = UIImage::imageWithContentsOfFile(photoPath);
                if (!opened)
                    throw std::runtime_error(photoPath + " cannot be opened again");
                bench::Stopwatch fromFile;
                delegate->imagePickerController(picker, opened, nullptr);
                fromFileSeconds.push_back(fromFile.elapsedSeconds());
            }
            pickSeconds.push_back(pickTime);
            bareSeconds.push_back(bareTime);
            // The two times of one round lie close together, so a slow spell of the machine tends
            // to affect both and cancel out here.
            ratios.push_back(pickTime / bareTime);
        }
        const std::size_t savedSize = std::filesystem::file_size(saved);
        bench::Stopwatch defaultTime;
        // This overwrites bare.png, which is why `bareSize` was kept from the warm-up.
        const std::size_t defaultSize = bareSave(bench::PNGSettings{true});
        const double defaultSeconds = defaultTime.elapsedSeconds();

        const double timeRatio = bench::summarize(pickSeconds).median / bench::summarize(bareSeconds).median;
        // Without the conversion to double, whole-number division would turn 23 MB against 20 MB
        // into 1 instead of 1.15.
        const double sizeRatio = double(savedSize) / double(defaultSize);
        std::printf("saving a %zu x %zu photo (%s): %ld rounds, interleaved, after one warm-up each\n",
                    pixels->layout().width, pixels->layout().height,
                    photoPath.empty() ? "made in memory" : photoPath.c_str(), rounds);
        std::printf("  (median, interquartile range, range)\n");
        std::printf("  %-28s %s\n", "pick to SavedImage",
                    bench::describe(bench::summarize(pickSeconds), 1e3, "ms").c_str());
        std::printf("  %-28s %s\n", "bare libpng, same settings",
                    bench::describe(bench::summarize(bareSeconds), 1e3, "ms").c_str());
        std::printf("  %-28s %s\n", "of which PNG encoding",
                    bench::describe(bench::summarize(encodeSeconds), 1e3, "ms").c_str());
        // The list is empty for a photo made in memory, which has no file to pick from.
        if (!fromFileSeconds.empty())
            std::printf("  %-28s %s (the decode included, as a pick gives the photo)\n", "pick from the file",
                        bench::describe(bench::summarize(fromFileSeconds), 1e3, "ms").c_str());
        std::printf("  ratio of medians: %.3fx (goal: at most %.2fx) %s; within rounds: %s\n", timeRatio, timeGoal,
                    verdict(timeRatio <= timeGoal), bench::describe(bench::summarize(ratios), 1, "x").c_str());
        std::printf("  file: %zu bytes; libpng's defaults: %zu bytes in %.0f ms; ratio %.3fx (goal: at most %.2fx) %s\n",
                    savedSize, defaultSize, defaultSeconds * 1e3, sizeRatio, sizeGoal, verdict(sizeRatio <= sizeGoal));
        std::printf("  bare libpng's file with the same settings: %zu bytes (the saved one %.4fx its size)\n", bareSize,
                    double(savedSize) / double(bareSize));
        std::filesystem::remove_all(folder);
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "bench_photosaving: %s\n", failure.what());
        return 1;
    }
    return 0;
}
