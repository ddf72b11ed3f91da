// The image is stretched over the rectangle by pixman: bilinear where it is
// enlarged or shrunk by at most half, a box filter over the pixels each
// destination pixel covers where it shrinks more. The image's edges pad
// outwards, so the rectangle's edges are as sharp as the image's.
//
// The destination's rows are drawn in bands at once on the platform's
// workers, each band through pixman images of its own. A destination pixel
// depends only on where it lies, so the bytes are the same however the rows
// are split.
//
// Layouts pixman reads are drawn in place. The others (straight alpha, grey
// with alpha, rows not whole 32-bit words apart) are converted to
// premultiplied pixels in bands of rows, each with the rows its destination
// rows sample and a margin for the filter. An image backed by a decoder is
// drawn from its stream of rows: slabs of rows read in turn, each drawn
// while the next is read, so that its pixels are never held whole. An image
// drawn ahead for the destination (CGImage::drawAhead) is copied, in bands.

#include "CoreGraphics/CGBitmapContext.h"
#include "CoreGraphics/CGContextDrawing.h"
#include "CoreGraphics/CGImagePixman.h"
#include "Foundation/MemoryPages.h"
#include "Foundation/NSLog.h"
#include "Foundation/WorkGroup.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>

namespace {

// A converted band holds about this many bytes, and a slab of streamed rows this many.
constexpr std::size_t bandBytes = std::size_t{1} << 20;
constexpr std::size_t slabBytes = std::size_t{2} << 20;
// A band of pixels drawn ahead, copied.
constexpr std::size_t copiedBandBytes = std::size_t{4} << 20;
// Slabs being read or drawn at once: one read while the others are drawn.
constexpr std::size_t slabsInFlight = 3;
// pixman composites a row this wide without a scanline buffer from the heap.
constexpr int widestComposite = 2048;
// Fewer destination pixels than this are not worth a worker of their own.
constexpr std::uint64_t leastPixelsABand = std::uint64_t{1} << 16;

struct Placement {
    double left, top, width, height;   // in destination pixels, top row 0
    int x0, y0, x1, y1;                // the destination pixels covered
    double scaleX, scaleY;             // image pixels a destination pixel
};

bool place(const CGContext& context, CGRect rect, std::size_t imageWidth, std::size_t imageHeight, Placement& at)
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
    at.scaleX = static_cast<double>(imageWidth) / width;
    at.scaleY = static_cast<double>(imageHeight) / height;
    return at.x0 < at.x1 && at.y0 < at.y1;
}

// Image rows on either side of a sample that the filter may read.
double filterReach(double scale)
{
    return std::max(scale, 1.0) / 2.0 + 2.0;
}

// The image rows [from, to) that destination rows [y0, y1) sample.
struct RowSpan {
    std::size_t from, to;
};

RowSpan sampledRows(const Placement& at, std::size_t imageHeight, int y0, int y1)
{
    const double reach = filterReach(at.scaleY);
    const auto imageRow = [&](double destinationRow) { return (destinationRow - at.top) * at.scaleY; };
    const double lastRow = static_cast<double>(imageHeight);
    const double from = std::clamp(std::floor(imageRow(y0 + 0.5) - reach), 0.0, lastRow - 1);
    const double to = std::clamp(std::ceil(imageRow(y1 - 0.5) + reach) + 1, from + 1, lastRow);
    return {static_cast<std::size_t>(from), static_cast<std::size_t>(to)};
}

// `firstRow`: the image row that row 0 of the source holds.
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

// Draws destination rows [y0, y1) from the source, whose row 0 is image row
// `firstRow`, through a destination image over those rows alone.
void composite(pixman_op_t op, pixman_image_t* source, const CGContext& context, const Placement& at, int y0, int y1)
{
    auto* rows = static_cast<std::uint8_t*>(context.data()) + static_cast<std::size_t>(y0) * context.bytesPerRow();
    const cg::PixmanImage band(pixman_image_create_bits(cg::formatOf32(context.bitmapInfo()),
                                                        static_cast<int>(context.width()), y1 - y0,
                                                        reinterpret_cast<std::uint32_t*>(rows),
                                                        static_cast<int>(context.bytesPerRow())));
    if (!band)
        return;
    // In columns narrow enough for pixman's scanlines to sit on the stack:
    // a worker's band then takes nothing from the heap.
    for (int x0 = at.x0; x0 < at.x1; x0 += widestComposite) {
        const int x1 = std::min(at.x1, x0 + widestComposite);
        pixman_image_composite32(op, source, nullptr, band.get(), x0, y0, 0, 0, x0, 0, x1 - x0, y1 - y0);
    }
}

using DrawRows = std::function<void(int y0, int y1)>;

// Rows [y0, y1) split into at most `bands` bands, each run on the group's
// workers (the thread that waits for the group draws those none has taken):
// drawing a slab so overlaps reading the next. Rows too few to split are
// drawn here and now.
void inBands(int y0, int y1, unsigned bands, const Placement& at, WorkGroup& group, const DrawRows& draw)
{
    const auto rows = static_cast<std::uint64_t>(y1 - y0);
    const std::uint64_t pixels = rows * static_cast<std::uint64_t>(at.x1 - at.x0);
    const auto count = static_cast<int>(
        std::clamp<std::uint64_t>(std::min<std::uint64_t>(pixels / leastPixelsABand, rows), 1, std::max(bands, 1u)));
    if (count == 1) {
        draw(y0, y1);
        return;
    }
    for (int band = 0; band < count; ++band) {
        const int from = y0 + static_cast<int>(rows * band / count);
        const int to = y0 + static_cast<int>(rows * (band + 1) / count);
        group.run([&draw, from, to] { draw(from, to); });
    }
}

// The destination's rows in bands at once, each drawn from an image of its
// own over rows that are all at hand.
void drawInPlace(pixman_op_t op, const std::function<cg::PixmanImage()>& rows, const CGContext& context,
                 const Placement& at, unsigned bands)
{
    const DrawRows draw = [&](int y0, int y1) {
        cg::PixmanImage source = rows();
        if (source && prepare(source.get(), at, 0))
            composite(op, source.get(), context, at, y0, y1);
    };
    WorkGroup group;
    inBands(at.y0, at.y1, bands, at, group, draw);
    group.wait();
}

void drawDirect(pixman_op_t op, const CGImage& image, const CGContext& context, const Placement& at, unsigned bands)
{
    drawInPlace(op, [&] { return cg::directRows(image, 0, image.layout().height); }, context, at, bands);
}

// Rows [y0, y1) converted a band of rows at a time into a buffer of their own.
void drawConvertedRows(pixman_op_t op, const CGImage& image, const CGContext& context, const Placement& at, int y0,
                       int y1)
{
    const CGImageLayout& layout = image.layout();
    const std::size_t rowBytes = layout.width * 4;
    const double sourceRowsABand = std::max(1.0, static_cast<double>(bandBytes / rowBytes));
    const int bandRows = static_cast<int>(std::clamp(sourceRowsABand / at.scaleY, 1.0, static_cast<double>(y1 - y0)));
    const std::size_t largestBand = std::min<std::size_t>(
        layout.height, static_cast<std::size_t>(bandRows * at.scaleY + 2 * filterReach(at.scaleY)) + 4);
    CGPixelBuffer band = CGPixelBuffer::allocate(largestBand * rowBytes);
    if (band.empty())
        return;
    for (int from = y0; from < y1; from += bandRows) {
        const int to = std::min(y1, from + bandRows);
        const RowSpan span = sampledRows(at, layout.height, from, to);
        const std::size_t count = std::min(span.to - span.from, largestBand);
        auto* words = reinterpret_cast<std::uint32_t*>(band.data());
        cg::convertRows(image, span.from, count, words);
        cg::PixmanImage source(pixman_image_create_bits(PIXMAN_a8r8g8b8, static_cast<int>(layout.width),
                                                        static_cast<int>(count), words, static_cast<int>(rowBytes)));
        if (!source || !prepare(source.get(), at, static_cast<double>(span.from)))
            return;
        composite(op, source.get(), context, at, from, to);
    }
}

void drawConverted(pixman_op_t op, const CGImage& image, const CGContext& context, const Placement& at, unsigned bands)
{
    if (image.layout().width > INT_MAX / 4)
        return;
    const DrawRows draw = [&](int y0, int y1) { drawConvertedRows(op, image, context, at, y0, y1); };
    WorkGroup group;
    inBands(at.y0, at.y1, bands, at, group, draw);
    group.wait();
}

// Rows of the stream held for the destination rows that sample them, and
// the drawing of those rows, under way on the workers.
struct Slab {
    CGPixelBuffer rows;
    std::size_t first = 0;   // the stream's row that row 0 holds
    DrawRows draw;
    std::unique_ptr<WorkGroup> drawing;

    void finish()
    {
        if (drawing)
            drawing->wait();
        drawing.reset();
    }
};

// Slabs of the stream's rows, filled in turn: one is read while those before
// it are drawn, and a slab is filled again only once its drawing is done.
// Rows a slab shares with the one before are copied from it; the rest come
// from the stream, which is read once, top to bottom.
class SlabRing {
public:
    explicit SlabRing(CGImageRowStream& stream) : stream_(stream), rowBytes_(stream.width() * 4) {}
    ~SlabRing()
    {
        for (Slab& slab : slabs_)
            slab.finish();
    }
    SlabRing(const SlabRing&) = delete;
    SlabRing& operator=(const SlabRing&) = delete;

    // The next slab, holding the stream's rows [span.from, span.to); none
    // when the memory for them is not there.
    Slab* fill(RowSpan span)
    {
        Slab& slab = slabs_[next_];
        const Slab& previous = slabs_[(next_ + slabsInFlight - 1) % slabsInFlight];
        next_ = (next_ + 1) % slabsInFlight;
        slab.finish();
        const std::size_t count = span.to - span.from;
        if (slab.rows.size() < count * rowBytes_) {
            slab.rows = CGPixelBuffer();
            slab.rows = CGPixelBuffer::allocate(count * rowBytes_);
            if (slab.rows.empty())
                return nullptr;
        }
        if (span.from < streamed_)
            std::memcpy(slab.rows.data(), previous.rows.data() + (span.from - previous.first) * rowBytes_,
                        (streamed_ - span.from) * rowBytes_);
        if (!skipTo(span.from))
            return nullptr;
        if (span.to > streamed_) {
            stream_.read(slab.rows.data() + (streamed_ - span.from) * rowBytes_, rowBytes_, span.to - streamed_);
            streamed_ = span.to;
        }
        slab.first = span.from;
        return &slab;
    }

private:
    // Reads and drops the rows before `row` that no destination row samples.
    bool skipTo(std::size_t row)
    {
        for (; streamed_ < row; ++streamed_) {
            if (unsampled_.empty() && (unsampled_ = CGPixelBuffer::allocate(rowBytes_)).empty())
                return false;
            stream_.read(unsampled_.data(), rowBytes_, 1);
        }
        return true;
    }

    CGImageRowStream& stream_;
    const std::size_t rowBytes_;
    std::array<Slab, slabsInFlight> slabs_;
    std::size_t next_ = 0;
    std::size_t streamed_ = 0;   // rows read from the stream so far
    CGPixelBuffer unsampled_;
};

void drawStreamed(pixman_op_t op, CGImageRowStream& stream, CGBitmapInfo info, const CGContext& context,
                  const Placement& at, unsigned bands)
{
    const std::size_t width = stream.width(), height = stream.height();
    const pixman_format_code_t format = cg::formatOf32(info);
    if (!format || width > INT_MAX / 4)
        return;
    const std::size_t rowBytes = width * 4;
    const double margin = 2 * filterReach(at.scaleY) + 4;
    const double slabRows = std::max(static_cast<double>(slabBytes / rowBytes), 16 * at.scaleY + margin);
    const int destinationRows =
        static_cast<int>(std::clamp(std::floor((slabRows - margin) / at.scaleY), 1.0, static_cast<double>(at.y1 - at.y0)));

    SlabRing ring(stream);
    for (int y0 = at.y0; y0 < at.y1; y0 += destinationRows) {
        const int y1 = std::min(at.y1, y0 + destinationRows);
        const RowSpan span = sampledRows(at, height, y0, y1);
        Slab* slab = ring.fill(span);
        if (!slab) {
            NSLog("an image of %zu x %zu pixels drawn only in part: not enough memory for its rows", width, height);
            return;
        }
        slab->draw = [op, format, width, rowBytes, &context, &at, rows = slab->rows.data(), first = span.from,
                      count = span.to - span.from](int from, int to) {
            cg::PixmanImage source(pixman_image_create_bits(format, static_cast<int>(width), static_cast<int>(count),
                                                            reinterpret_cast<std::uint32_t*>(rows),
                                                            static_cast<int>(rowBytes)));
            if (source && prepare(source.get(), at, static_cast<double>(first)))
                composite(op, source.get(), context, at, from, to);
        };
        slab->drawing = std::make_unique<WorkGroup>();
        inBands(y0, y1, bands, at, *slab->drawing, slab->draw);
    }
}

// Whether the drawing covers the whole of a destination of the drawn pixels' sides and format.
bool coversDrawn(const CGContext& context, const Placement& at, const CGImage::DrawnAhead& drawn)
{
    return drawn.width == context.width() && drawn.height == context.height() &&
           cg::formatOf32(drawn.info) == cg::formatOf32(context.bitmapInfo()) && at.left == 0 && at.top == 0 &&
           at.width == static_cast<double>(drawn.width) && at.height == static_cast<double>(drawn.height);
}

// The pixels drawn ahead, moved into the destination where they replace
// it whole and the memory allows (Foundation/MemoryPages.h); otherwise
// copied (or blended) in bands at once, each band's pages given back as
// soon as it is done.
void drawCopied(pixman_op_t op, CGImage::DrawnAhead& drawn, const CGContext& context, const Placement& at,
                unsigned bands)
{
    const std::size_t rowBytes = drawn.width * 4;
    if (op == PIXMAN_OP_SRC && context.bytesPerRow() == rowBytes &&
        movePages(drawn.pixels.data(), context.data(), drawn.pixels.size()))
        return;
    const pixman_format_code_t format = cg::formatOf32(drawn.info);
    // Fresh memory, as a texture's buffer is, faults in far faster so.
    preferHugePages(context.data(), context.height() * context.bytesPerRow());
    const DrawRows draw = [&](int y0, int y1) {
        {
            const cg::PixmanImage source(pixman_image_create_bits(
                format, static_cast<int>(drawn.width), static_cast<int>(drawn.height),
                reinterpret_cast<std::uint32_t*>(drawn.pixels.data()), static_cast<int>(rowBytes)));
            if (source)
                composite(op, source.get(), context, at, y0, y1);
        }
        releasePages(drawn.pixels.data() + static_cast<std::size_t>(y0) * rowBytes,
                     static_cast<std::size_t>(y1 - y0) * rowBytes);
    };
    // Bands of a few megabytes: the pages one gives back are soon those the next takes.
    const std::size_t pieces = std::max<std::size_t>(bands, drawn.pixels.size() / copiedBandBytes);
    WorkGroup group;
    inBands(at.y0, at.y1, static_cast<unsigned>(std::min<std::size_t>(pieces, UINT_MAX)), at, group, draw);
    group.wait();
}

void drawWith(pixman_op_t op, CGContextRef context, CGRect rect, CGImageRef image, unsigned bands)
{
    const CGImageLayout& layout = image->layout();
    Placement at{};
    // Pixels drawn ahead go with this drawing, whatever it is.
    CGImage::DrawnAhead drawn = image->takeDrawnAhead();
    if (!place(*context, rect, layout.width, layout.height, at))
        return;
    if (!drawn.pixels.empty() && coversDrawn(*context, at, drawn)) {
        drawCopied(op, drawn, *context, at, bands);
        return;
    }
    drawn = {};
    const auto side = [](double length) { return static_cast<std::size_t>(std::min(std::ceil(length), 1e15)); };
    if (std::unique_ptr<CGImageRowStream> stream = image->streamRows(side(at.width), side(at.height))) {
        // A reduced stream is drawn as an image of its own sides.
        if (!place(*context, rect, stream->width(), stream->height(), at))
            return;
        drawStreamed(op, *stream, layout.bitmapInfo, *context, at, bands);
        return;
    }
    if (!image->pixels())
        return;
    if (cg::directRows(*image, 0, 1))
        drawDirect(op, *image, *context, at, bands);
    else
        drawConverted(op, *image, *context, at, bands);
}

unsigned bandsOfTheSharedPool()
{
    // Several bands a worker, so that one slowed by other work holds the rest up less.
    return 4 * WorkQueue::shared().threadCount();
}

}

void cg::drawImage(CGContextRef context, CGRect rect, CGImageRef image, unsigned bands)
{
    if (!context || !image)
        return;
    drawWith(cg::isOpaque(image->layout()) ? PIXMAN_OP_SRC : PIXMAN_OP_OVER, context, rect, image, bands);
}

bool CGImage::drawAhead(std::size_t width, std::size_t height, CGBitmapInfo info) const
{
    if (width == 0 || height == 0 || width > std::numeric_limits<std::size_t>::max() / 4 / height)
        return false;
    CGPixelBuffer pixels = CGPixelBuffer::allocate(width * height * 4);
    if (pixels.empty())
        return false;
    Ref<CGColorSpace> rgb = CGColorSpaceCreateDeviceRGB();
    Ref<CGContext> context = CGBitmapContextCreate(pixels.data(), width, height, 8, width * 4, rgb, info);
    if (!context)
        return false;
    // Drawn over transparent black, blending gives what replacing does: the
    // whole destination is written, and the buffer need not be cleared first.
    drawWith(PIXMAN_OP_SRC, context, CGRectMake(0, 0, static_cast<CGFloat>(width), static_cast<CGFloat>(height)),
             const_cast<CGImage*>(this), bandsOfTheSharedPool());
    std::lock_guard lock(drawnAheadMutex_);
    drawnAhead_ = {std::move(pixels), width, height, info};
    return true;
}

void CGContextDrawImage(CGContextRef context, CGRect rect, CGImageRef image)
{
    cg::drawImage(context, rect, image, bandsOfTheSharedPool());
}
