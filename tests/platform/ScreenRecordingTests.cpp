// A recording's frames and their times, read back by an independent reader:
// starts rounded from the clock, a frame replaced within its millisecond
// never seen, an unchanged frame merged into the one before, and the file
// only once it is whole.

#include "AnimatedImage.h"
#include "ProgramRun.h"
#include "recording/ScreenRecording.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>

namespace {

using backend::Nanoseconds;
using recording::ScreenRecording;

constexpr Nanoseconds ms = 1'000'000;
constexpr Nanoseconds launch = 3'000 * ms;   // the recording's own time counts from here
constexpr int width = 8;
constexpr int height = 6;

// A small screen in one colour, with one pixel of another where asked.
struct Screen {
    std::vector<std::uint32_t> pixels;
    explicit Screen(std::uint32_t colour, int markedPixel = -1) : pixels(width * height, colour)
    {
        if (markedPixel >= 0)
            pixels[markedPixel] = 0xFFFFFFFFu;
    }
    backend::ScreenImage image() const { return {pixels.data(), width, height, width * 4}; }
};

RGBA rgbaOf(std::uint32_t argb)
{
    return RGBA{static_cast<std::uint8_t>(argb >> 16), static_cast<std::uint8_t>(argb >> 8),
                static_cast<std::uint8_t>(argb), 255};
}

std::vector<RGBA> pixelsOf(const Screen& screen)
{
    std::vector<RGBA> pixels;
    for (std::uint32_t p : screen.pixels)
        pixels.push_back(rgbaOf(p));
    return pixels;
}

class ScreenRecordingFormat : public testing::TestWithParam<const char*> {
protected:
    std::unique_ptr<ScreenRecording> open()
    {
        std::string failure;
        std::unique_ptr<ScreenRecording> recording = ScreenRecording::open(path, launch, failure);
        EXPECT_TRUE(recording) << failure;
        return recording;
    }

    AnimatedImage finished(ScreenRecording& recording, Nanoseconds end)
    {
        std::string failure;
        EXPECT_TRUE(recording.finish(end, failure)) << failure;
        std::optional<AnimatedImage> animation = AnimatedImage::read(path, failure);
        EXPECT_TRUE(animation) << failure;
        return animation.value_or(AnimatedImage{});
    }

    TemporaryFolder folder;
    const std::string path = folder.file(std::string("recording.") + GetParam());
};

TEST_P(ScreenRecordingFormat, FramesStartAtTheClockRoundedToTheMillisecond)
{
    const Screen a(0xFF102030u), b(0xFF405060u), c(0xFF102030u, 13), d(0xFF102030u, 14);
    std::unique_ptr<ScreenRecording> recording = open();
    recording->screenPresented(a.image(), launch + 5 * ms);   // the first frame stands from the start
    recording->screenPresented(b.image(), launch + 16'666'667);
    recording->screenPresented(c.image(), launch + 16'900'000);   // the same millisecond: b is never seen
    recording->screenPresented(c.image(), launch + 33'333'333);   // unchanged: c stands longer
    recording->screenPresented(d.image(), launch + 49'999'999);
    recording->screenPresented(a.image(), launch + 50'400'000);   // replaces d, and comes back to a
    const AnimatedImage animation = finished(*recording, launch + 70'400'000);

    ASSERT_EQ(animation.frames.size(), 3u);
    EXPECT_EQ(animation.frames[0].duration, 17);
    EXPECT_EQ(animation.frames[0].image.pixels(), pixelsOf(a));
    EXPECT_EQ(animation.frames[1].duration, 33);
    EXPECT_EQ(animation.frames[1].image.pixels(), pixelsOf(c));
    EXPECT_EQ(animation.frames[2].duration, 20);
    EXPECT_EQ(animation.frames[2].image.pixels(), pixelsOf(a));
}

// Longer than a frame of APNG (65.535 s) or of WebP (4 h 39 min) can say.
TEST_P(ScreenRecordingFormat, AFrameLongerThanTheFormatCanSayLastsItsWholeTime)
{
    const Screen a(0xFF0000FFu), b(0xFF00FF00u, 3);
    for (const Nanoseconds shown : {70'000 * ms, 5 * 3'600'000 * ms}) {
        SCOPED_TRACE(shown / ms);
        std::unique_ptr<ScreenRecording> recording = open();
        recording->screenShown(a.image());
        recording->screenPresented(b.image(), launch + shown);
        const AnimatedImage animation = finished(*recording, launch + shown + 500 * ms);

        const double at = static_cast<double>(shown / ms);
        EXPECT_EQ(animation.totalDuration(), at + 500);
        ASSERT_TRUE(animation.frameAt(at - 1) && animation.frameAt(at));
        EXPECT_EQ(animation.frameAt(at - 1)->pixels(), pixelsOf(a));
        EXPECT_EQ(animation.frameAt(at)->pixels(), pixelsOf(b));
    }
}

TEST_P(ScreenRecordingFormat, NoFileAppearsUntilTheRecordingFinishesNorWhenNothingWasShown)
{
    const Screen a(0xFF0000FFu);
    std::unique_ptr<ScreenRecording> recording = open();
    recording->screenPresented(a.image(), launch);
    EXPECT_FALSE(std::filesystem::exists(path));
    recording.reset();   // given up unfinished
    EXPECT_TRUE(std::filesystem::is_empty(folder.path()));

    recording = open();
    std::string failure;
    EXPECT_FALSE(recording->finish(launch + 100 * ms, failure));
    EXPECT_EQ(failure, "nothing was shown");
    recording.reset();
    EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
}

INSTANTIATE_TEST_SUITE_P(Formats, ScreenRecordingFormat, testing::Values("webp", "png"));

}
