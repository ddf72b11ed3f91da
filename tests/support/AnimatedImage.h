#pragma once
// An animated WebP or PNG read back by an independent reader (Pillow): each
// frame as shown, with its duration in milliseconds.

#include "PNGImage.h"

#include <optional>
#include <string>
#include <vector>

struct AnimatedImage {
    struct Frame {
        PNGImage image;
        double duration = 0;
    };
    std::vector<Frame> frames;

    // The image, or none with the reader's complaint in `failure`.
    static std::optional<AnimatedImage> read(const std::string& path, std::string& failure);

    double totalDuration() const;
    // The frame on show `milliseconds` after the start; null past the end.
    const PNGImage* frameAt(double milliseconds) const;
};
