#pragma once
// Composes a layer tree into one screen image: each layer's pixels at its place,
// its sublayers over it, in order, on opaque black. What lies under an opaque
// layer that fills the screen is left out. The tree is in points; the image
// is in pixels, at a scale of pixels per point.

#include "CoreGraphics/CGContext.h"
#include "QuartzCore/CALayer.h"
#include "backend/Backend.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CARenderer {
public:
    CARenderer();
    ~CARenderer();
    CARenderer(const CARenderer&) = delete;
    CARenderer& operator=(const CARenderer&) = delete;

    // A screen of width x height points, at scale pixels a point.
    void render(const CALayer* root, int width, int height, CGFloat scale = 1);
    CGFloat scale() const { return scale_; }
    backend::ScreenImage image() const;
    // The image one pixel a point: itself at scale 1, otherwise shrunk to
    // that size, each pixel the average of those it covers.
    backend::ScreenImage imageInPoints();
    // Writes the image, or the one in points, as PNG, whole or not at all;
    // false with the reason.
    bool writePNG(const std::string& path, std::string& failure);
    bool writePNGInPoints(const std::string& path, std::string& failure);

private:
    struct Source;
    // Counts the layers with contents in the order they are composed, and
    // finds the last one that is opaque and fills the screen.
    void findCover(const CALayer* layer, double x, double y, std::size_t& index, std::optional<std::size_t>& cover);
    void composite(const CALayer* layer, double x, double y);
    static bool writePNG(const backend::ScreenImage& image, const std::string& path, std::string& failure);
    Source* sourceOf(CGImage* contents, bool opaque);

    int width_ = 0;    // pixels
    int height_ = 0;
    int pointsWidth_ = 0;
    int pointsHeight_ = 0;
    CGFloat scale_ = 1;
    std::vector<std::uint32_t> pixels_;
    std::vector<std::uint32_t> pointPixels_;   // imageInPoints() at another scale
    bool pointPixelsStale_ = true;
    Ref<CGContext> destination_;
    // pixman's view of each layer's contents, kept while a layer shows them.
    std::vector<std::unique_ptr<Source>> sources_;
    std::size_t composing_ = 0;      // the index of the next layer with contents
    std::size_t firstComposed_ = 0;  // those before it are covered
};
