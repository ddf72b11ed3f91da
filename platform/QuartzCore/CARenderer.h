#pragma once
// Composes a layer tree into one screen image: each layer's pixels at its place,
// its sublayers over it, in order, on opaque black. What lies under an opaque
// layer that fills the screen is left out.

#include "CoreGraphics/CGContext.h"
#include "QuartzCore/CALayer.h"
#include "backend/Backend.h"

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

    void render(const CALayer* root, int width, int height);
    backend::ScreenImage image() const;
    // Writes the image as PNG, whole or not at all; false with the reason.
    bool writePNG(const std::string& path, std::string& failure) const;

private:
    struct Source;
    // Counts the layers with contents in the order they are composed, and
    // finds the last one that is opaque and fills the screen.
    void findCover(const CALayer* layer, double x, double y, std::size_t& index, std::optional<std::size_t>& cover);
    void composite(const CALayer* layer, double x, double y);
    Source* sourceOf(CGImage* contents, bool opaque);

    int width_ = 0;
    int height_ = 0;
    std::vector<std::uint32_t> pixels_;
    Ref<CGContext> destination_;
    // pixman's view of each layer's contents, kept while a layer shows them.
    std::vector<std::unique_ptr<Source>> sources_;
    std::size_t composing_ = 0;      // the index of the next layer with contents
    std::size_t firstComposed_ = 0;  // those before it are covered
};
