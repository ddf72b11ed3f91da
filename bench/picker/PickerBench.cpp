/*
 * Gives the picker benchmarks their test photo, their window and their way to wait. runUntil
 * alternates display passes with short turns of the main run loop, and those turns also let the
 * timer of a FrameGaps fire. A turn that is held up therefore shows as a longer gap between two
 * firings.
 */
#include "PickerBench.h"

#include "Foundation/NSRunLoop.h"
#include "UIKit/UIScreen.h"

#include <jpeglib.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <vector>

namespace bench {

void writeJPEG(const std::filesystem::path& path, int width, int height)
{
    // One row is reused for the whole picture, so memory stays at width * 3 bytes: 12,000 for a
    // width of 4000.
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
    // The defaults depend on in_color_space, so that is set first, and they would overwrite a
    // quality chosen earlier.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 90, TRUE);
    jpeg_start_compress(&info, TRUE);
    // jpeg_write_scanlines advances next_scanline, which ends the loop.
    while (info.next_scanline < info.image_height) {
        const int y = static_cast<int>(info.next_scanline);
        for (int x = 0; x < width; ++x) {
            // Red runs from 0 at the left to 254 at the right for a width of 4000 (3999 * 255 /
            // 4000); green does the same downwards, and blue stays within 0 to 63.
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

FrameGaps::FrameGaps()
{
    timer_ = Ref<NSTimer>(NSTimer::scheduledTimerWithTimeInterval(1.0 / 60.0, true, [this](NSTimer*) {
        const double now = clock_.elapsedSeconds();
        longest_ = std::max(longest_, now - last_);
        last_ = now;
    }));
}

// The timer's block holds a bare this, so the timer must stop before the members go.
FrameGaps::~FrameGaps()
{
    timer_->invalidate();
}

// last_ goes back to 0 with the clock; an old value would make the next gap negative and hide a
// real one.
void FrameGaps::restart()
{
    clock_.restart();
    last_ = 0;
    longest_ = 0;
}

PickerScreen::PickerScreen()
    : window(make<UIWindow>(&UIWindow::initWithFrame, UIScreen::mainScreen()->bounds())),
      presenter(make<UIViewController>(&UIViewController::initWithNibName, nullptr, nullptr))
{
    window->addSubview(presenter->view());
    window->makeKeyAndVisible();
}

void PickerScreen::displayPass()
{
    window->layoutIfNeeded();
    window->displayIfNeeded();
    // Drawn, the screen stands for one presented: what waits for a screen runs now, as in the window.
    NSRunLoop::mainRunLoop()->screenPresented();
}

void runUntil(PickerScreen& screen, const std::function<bool()>& done)
{
    const Stopwatch waited;
    for (;;) {
        screen.displayPass();
        if (done())
            return;
        // Checked after done, so a condition that holds at last on a late pass still counts as
        // success.
        if (waited.elapsedSeconds() > runUntilLimitSeconds)
            throw std::runtime_error("what the benchmark waited for did not come in time");
        NSRunLoop::mainRunLoop()->runFor(0.001);
    }
}

}
