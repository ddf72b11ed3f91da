// Drawing an image stretched over a rectangle, with pixman.
//
// pixman maps each destination pixel's centre through an inverse transform
// to the image and filters there: bilinear, or, when an axis shrinks by more
// than 2x, a separable box filter as wide as the pixels it covers on each
// axis, so that every source pixel counts. The image's edges pad outwards,
// so the rectangle's edges are as sharp as the image's.
//
// Layouts pixman reads are drawn in one pass, in place. The others (straight
// alpha, grey with alpha, rows not whole 32-bit words apart) are converted
// to premultiplied pixels in bands of rows, each band with the rows its
// destination rows sample and a margin for the filter.

#include "CoreGraphics/CGContext.h"
#include "CoreGraphics/CGImagePixman.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

// A converted band holds about this many bytes.
constexpr std::size_t bandBytes = std::size_t{1} << 20;

struct Placement {
    double left, top, width, height;   // in destination pixels, top row 0
    int x0, y0, x1, y1;                // the destination pixels covered
    double scaleX, scaleY;             // image pixels a destination pixel
};

bool place(const CGContext& context, CGRect rect, const CGImageLayout& image, Placement& at)
{
    double x = rect.origin.x, y = rect.origin.y, width = rect.size.width, height = rect.size.height;
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(width) || !std::isfinite(height))
        return false;
    if (width < 0) {
        x += width;
        width = -width;
    }
    if (height < 0) {
        y += height;
        height = -height;
    }
    if (width == 0 || height == 0)
        return false;
    // y up from the bottom row, turned into rows down from the top one.
    at.left = x;
    at.top = static_cast<double>(context.height()) - (y + height);
    at.width = width;
    at.height = height;
    const auto clamp = [](double edge, std::size_t limit) {
        return static_cast<int>(std::clamp(std::round(edge), 0.0, static_cast<double>(limit)));
    };
    at.x0 = clamp(at.left, context.width());
    at.x1 = clamp(at.left + width, context.width());
    at.y0 = clamp(at.top, context.height());
    at.y1 = clamp(at.top + height, context.height());
    at.scaleX = static_cast<double>(image.width) / width;
    at.scaleY = static_cast<double>(image.height) / height;
    return at.x0 < at.x1 && at.y0 < at.y1;
}

// Image rows on either side of a sample that the filter may read.
double filterReach(double scale)
{
    return std::max(scale, 1.0) / 2.0 + 2.0;
}

bool prepare(pixman_image_t* source, const Placement& at, double firstRow)
{
    pixman_f_transform inverse;
    pixman_f_transform_init_identity(&inverse);
    inverse.m[0][0] = at.scaleX;
    inverse.m[0][2] = -at.left * at.scaleX;
    inverse.m[1][1] = at.scaleY;
    inverse.m[1][2] = -at.top * at.scaleY - firstRow;
    pixman_transform fixed;
    if (!pixman_transform_from_pixman_f_transform(&fixed, &inverse) || !pixman_image_set_transform(source, &fixed))
        return false;
    pixman_image_set_repeat(source, PIXMAN_REPEAT_PAD);
    if (at.scaleX <= 2.0 && at.scaleY <= 2.0)
        return pixman_image_set_filter(source, PIXMAN_FILTER_BILINEAR, nullptr, 0);
    int count = 0;
    std::unique_ptr<pixman_fixed_t, decltype(&std::free)> parameters(
        pixman_filter_create_separable_convolution(
            &count, pixman_double_to_fixed(std::max(at.scaleX, 1.0)), pixman_double_to_fixed(std::max(at.scaleY, 1.0)),
            PIXMAN_KERNEL_BOX, PIXMAN_KERNEL_BOX, PIXMAN_KERNEL_BOX, PIXMAN_KERNEL_BOX, 4, 4),
        &std::free);
    return parameters &&
           pixman_image_set_filter(source, PIXMAN_FILTER_SEPARABLE_CONVOLUTION, parameters.get(), count);
}

void composite(pixman_op_t op, pixman_image_t* source, pixman_image_t* destination, const Placement& at, int y0, int y1)
{
    pixman_image_composite32(op, source, nullptr, destination, at.x0, y0, 0, 0, at.x0, y0, at.x1 - at.x0, y1 - y0);
}

void drawInBands(pixman_op_t op, const CGImage& image, pixman_image_t* destination, const Placement& at)
{
    const CGImageLayout& layout = image.layout();
    if (layout.width > INT_MAX / 4)
        return;
    const double reach = filterReach(at.scaleY);
    const std::size_t rowBytes = layout.width * 4;
    const double sourceRowsABand = std::max(1.0, static_cast<double>(bandBytes / rowBytes));
    const int bandRows = static_cast<int>(std::clamp(sourceRowsABand / at.scaleY, 1.0, static_cast<double>(at.y1 - at.y0)));
    const std::size_t largestBand =
        std::min<std::size_t>(layout.height, static_cast<std::size_t>(bandRows * at.scaleY + 2 * reach) + 4);
    CGPixelBuffer band = CGPixelBuffer::allocate(largestBand * rowBytes);
    if (band.empty())
        return;

    const auto sourceRow = [&](double destinationRow) { return (destinationRow - at.top) * at.scaleY; };
    const double lastRow = static_cast<double>(layout.height);
    for (int y0 = at.y0; y0 < at.y1; y0 += bandRows) {
        const int y1 = std::min(at.y1, y0 + bandRows);
        const double from = std::clamp(std::floor(sourceRow(y0 + 0.5) - reach), 0.0, lastRow - 1);
        const double to = std::clamp(std::ceil(sourceRow(y1 - 0.5) + reach) + 1, from + 1, lastRow);
        const auto first = static_cast<std::size_t>(from);
        const std::size_t count = std::min(static_cast<std::size_t>(to) - first, largestBand);
        auto* words = reinterpret_cast<std::uint32_t*>(band.data());
        cg::convertRows(image, first, count, words);
        cg::PixmanImage source(pixman_image_create_bits(PIXMAN_a8r8g8b8, static_cast<int>(layout.width),
                                                        static_cast<int>(count), words, static_cast<int>(rowBytes)));
        if (!source || !prepare(source.get(), at, from))
            return;
        composite(op, source.get(), destination, at, y0, y1);
    }
}

}

void CGContextDrawImage(CGContextRef context, CGRect rect, CGImageRef image)
{
    if (!context || !image)
        return;
    const CGImageLayout& layout = image->layout();
    Placement at{};
    if (!place(*context, rect, layout, at))
        return;
    pixman_image_t* destination = cg::destinationOf(*context);
    const pixman_op_t op = cg::isOpaque(layout) ? PIXMAN_OP_SRC : PIXMAN_OP_OVER;
    if (cg::PixmanImage source = cg::directRows(*image, 0, layout.height)) {
        if (prepare(source.get(), at, 0))
            composite(op, source.get(), destination, at, at.y0, at.y1);
        return;
    }
    drawInBands(op, *image, destination, at);
}
