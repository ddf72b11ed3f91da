/*
 * Runs a Python script that leaves a list of durations and numbered PNG files in a temporary
 * folder, then loads them all, so the result no longer needs the folder.
 */
#include "AnimatedImage.h"

#include "ProgramRun.h"

#include <fstream>

std::optional<AnimatedImage> AnimatedImage::read(const std::string& path, std::string& failure)
{
    TemporaryFolder folder;
    const ProgramRun reader = ProgramRun::of(PYTHON_WITH_PIL, {DECODE_ANIMATION_SCRIPT, path, folder.path()});
    if (reader.status != 0) {
        failure = reader.errors;
        return std::nullopt;
    }
    AnimatedImage animation;
    std::ifstream durations(folder.file("durations"));
    double duration = 0;
    while (durations >> duration) {
        // The count of frames already read numbers the next file, so the first duration belongs to
        // frame-0.png.
        const std::string framePath = folder.file("frame-" + std::to_string(animation.frames.size()) + ".png");
        std::optional<PNGImage> image = PNGImage::read(framePath);
        if (!image) {
            failure = "cannot read " + framePath;
            return std::nullopt;
        }
        animation.frames.push_back(Frame{std::move(*image), duration});
    }
    return animation;
}

double AnimatedImage::totalDuration() const
{
    double total = 0;
    for (const Frame& frame : frames)
        total += frame.duration;
    return total;
}

const PNGImage* AnimatedImage::frameAt(double milliseconds) const
{
    double end = 0;
    for (const Frame& frame : frames) {
        end += frame.duration;
        // The end is exclusive: with durations 100 and 50, time 100 shows the second frame and 150
        // gives null.
        if (milliseconds < end)
            return &frame.image;
    }
    return nullptr;
}
