// The two ways a decoded photo can be made a thumbnail's size: the image
// source's own area average (shrinkToFit, what thumbnails use) against
// pixman's box filter through CGContextDrawImage into a bitmap context of
// the fitted size. CPU time of the process (so a worker's share counts), the
// two interleaved round by round, for inputs from a scaled JPEG decode's size
// to a whole 12-megapixel photo.

#include "CPUTime.h"
#include "CommandLine.h"
#include "PhotoScene.h"
#include "Statistics.h"

#include "CoreGraphics/CGBitmapContext.h"
#include "CoreGraphics/CGContext.h"
#include "ImageIO/Decoding.h"

#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Painted once a size and copied into each round's canvas: the scene costs far
// more to paint than the shrink it feeds.
std::vector<std::uint8_t> photoPixels(std::size_t width, std::size_t height)
{
    std::vector<std::uint8_t> pixels(width * height * 4);
    bench::PhotoScene scene(width, height);
    for (std::size_t y = 0; y < height; ++y)
        scene.paintRow(pixels.data() + y * width * 4, 4);
    return pixels;
}

// A canvas as a decoder leaves it, opaque, holding those pixels.
imageio::Canvas photoCanvas(std::size_t width, std::size_t height, const std::vector<std::uint8_t>& pixels)
{
    imageio::Canvas canvas;
    std::string failure;
    if (!canvas.allocate(width, height, imageio::maxPixels, false, failure))
        throw std::runtime_error("no canvas of " + std::to_string(width) + " x " + std::to_string(height) + ": " + failure);
    std::memcpy(canvas.row(0), pixels.data(), pixels.size());
    return canvas;
}

}

int main(int argc, char** argv)
{
    const bench::CommandLine options(argc, argv, {"rounds"});
    const long rounds = options.integer("rounds", 9);
    if (rounds < 1) {
        std::fprintf(stderr, "bench_downscale: --rounds takes 1 or more\n");
        return 1;
    }
    const std::size_t side = 128;
    const std::pair<std::size_t, std::size_t> sizes[] = {{500, 375}, {1000, 750}, {2000, 1500}, {4000, 3000}};
    std::printf("%-12s %14s %14s %8s\n", "input", "area ms", "pixman ms", "ratio");
    for (const auto& [width, height] : sizes) {
        const std::vector<std::uint8_t> pixels = photoPixels(width, height);
        imageio::Canvas forImage = photoCanvas(width, height, pixels);
        Ref<CGImage> image = std::move(forImage).makeImage();
        std::size_t fittedWidth = 0, fittedHeight = 0;
        imageio::fittedSize(width, height, side, fittedWidth, fittedHeight);
        std::vector<double> area, pixman;
        for (long round = 0; round < rounds; ++round) {
            imageio::Canvas canvas = photoCanvas(width, height, pixels);   // not timed
            std::string failure;
            double start = bench::processCPUSeconds();
            imageio::shrinkToFit(canvas, side, failure);
            area.push_back((bench::processCPUSeconds() - start) * 1e3);

            std::vector<std::uint32_t> pixels(fittedWidth * fittedHeight);
            start = bench::processCPUSeconds();
            Ref<CGContext> context = CGBitmapContextCreate(pixels.data(), fittedWidth, fittedHeight, 8,
                                                           fittedWidth * 4, CGColorSpaceCreateDeviceRGB(),
                                                           kCGImageAlphaPremultipliedFirst | kCGBitmapByteOrder32Little);
            CGContextDrawImage(context, CGRectMake(0, 0, static_cast<CGFloat>(fittedWidth), static_cast<CGFloat>(fittedHeight)),
                               image);
            CGContextRelease(context);
            pixman.push_back((bench::processCPUSeconds() - start) * 1e3);
        }
        const double a = bench::summarize(area).median, p = bench::summarize(pixman).median;
        std::printf("%4zux%-7zu %14.3f %14.3f %8.2f\n", width, height, a, p, p / a);
    }
    return 0;
}
