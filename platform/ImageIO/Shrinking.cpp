/*
 * Shrinks a canvas so that its longer side fits a limit, averaging areas in whole numbers. The
 * target size is worked out first, then a list of weighted source positions for each output column
 * and row; pixels are summed through both lists and divided once at the end, so rounding happens a
 * single time. The result is built in a second canvas that replaces the caller's only on success,
 * and a canvas that already fits is left alone.
 */
#include "ImageIO/Decoding.h"

#include <algorithm>
#include <vector>

namespace imageio {

// The inputs are taken by value, so a caller may pass the same variables as the results.
void fittedSize(std::size_t width, std::size_t height, std::size_t maxSide, std::size_t& fittedWidth,
                std::size_t& fittedHeight)
{
    fittedWidth = width;
    fittedHeight = height;
    const std::uint64_t longSide = std::max(width, height);
    if (longSide <= maxSide || longSide == 0)
        return;
    auto fit = [&](std::uint64_t side) {
        // Rounds to the nearest pixel and never below 1, so a thin image keeps its short side:
        // 4000 x 3 with a limit of 100 gives 100 for the width, and (300 + 2000) / 4000 = 0,
        // raised to 1, for the height.
        return static_cast<std::size_t>(std::max<std::uint64_t>(1, (side * maxSide + longSide / 2) / longSide));
    };
    fittedWidth = fit(width);
    fittedHeight = fit(height);
}

namespace {

// One axis of an area average: output pixel i covers source positions
// [i * sourceSize, (i + 1) * sourceSize) measured in 1/outputSize of a source
// pixel, so each source pixel's share is a whole number and the shares of one
// output pixel add up to sourceSize.
struct Span {
    std::size_t first = 0;
    std::vector<std::uint32_t> weights;
};

// With 5 source pixels and 2 output pixels, output 0 covers [0, 5) and gets weights 2, 2, 1 from
// source pixel 0; output 1 covers [5, 10) and gets 1, 2, 2 from source pixel 2. Pixel 2 is shared
// by both.
std::vector<Span> spansOf(std::size_t sourceSize, std::size_t outputSize)
{
    std::vector<Span> spans(outputSize);
    for (std::size_t i = 0; i < outputSize; ++i) {
        const std::uint64_t begin = std::uint64_t{i} * sourceSize;
        const std::uint64_t end = begin + sourceSize;
        Span& span = spans[i];
        span.first = static_cast<std::size_t>(begin / outputSize);
        for (std::uint64_t s = span.first; s * outputSize < end; ++s) {
            const std::uint64_t from = std::max(begin, s * outputSize);
            const std::uint64_t to = std::min(end, (s + 1) * outputSize);
            span.weights.push_back(static_cast<std::uint32_t>(to - from));
        }
    }
    return spans;
}

}

bool shrinkToFit(Canvas& canvas, std::size_t maxSide, std::string& failure)
{
    std::size_t width = 0;
    std::size_t height = 0;
    fittedSize(canvas.width(), canvas.height(), maxSide, width, height);
    if (width == canvas.width() && height == canvas.height())
        return true;
    Canvas small;
    if (!small.allocate(width, height, std::uint64_t{width} * height, false, failure))
        return false;
    small.opaque = canvas.opaque;

    const std::vector<Span> columns = spansOf(canvas.width(), width);
    const std::vector<Span> rows = spansOf(canvas.height(), height);
    // Sums of one output row: each source row's horizontal sums, weighted by its share.
    std::vector<std::uint64_t> rowSums(width * 4);
    std::vector<std::uint64_t> columnSums(width * 4);
    // Column weights add up to the source width and row weights to its height, so this product is
    // the full weight of every output pixel. Half of it is added before dividing, to round to
    // nearest.
    const std::uint64_t total = std::uint64_t{canvas.width()} * canvas.height();
    for (std::size_t y = 0; y < height; ++y) {
        std::fill(rowSums.begin(), rowSums.end(), 0);
        const Span& rowSpan = rows[y];
        for (std::size_t r = 0; r < rowSpan.weights.size(); ++r) {
            const std::uint8_t* source = canvas.row(rowSpan.first + r);
            for (std::size_t x = 0; x < width; ++x) {
                const Span& columnSpan = columns[x];
                const std::uint8_t* pixel = source + columnSpan.first * 4;
                std::uint64_t sum[4] = {0, 0, 0, 0};
                for (std::uint32_t weight : columnSpan.weights) {
                    for (int c = 0; c < 4; ++c)
                        sum[c] += std::uint64_t{weight} * pixel[c];
                    pixel += 4;
                }
                for (int c = 0; c < 4; ++c)
                    columnSums[x * 4 + c] = sum[c];
            }
            for (std::size_t i = 0; i < rowSums.size(); ++i)
                rowSums[i] += rowSpan.weights[r] * columnSums[i];
        }
        std::uint8_t* out = small.row(y);
        for (std::size_t i = 0; i < rowSums.size(); ++i)
            out[i] = static_cast<std::uint8_t>((rowSums[i] + total / 2) / total);
    }
    canvas = std::move(small);
    return true;
}

}
