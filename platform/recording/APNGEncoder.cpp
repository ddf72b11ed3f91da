// Animated PNG, written here around zlib: Debian's libpng reads and writes
// plain PNG only. The frames stream to the staged file as they come: each is
// the rectangle that changed since the frame before, filtered and deflated,
// held back only until the next frame's start gives its delay. The frame
// count in the header is filled in at the end.
//
// The screen is opaque (it is composed on black), so frames are 8-bit RGB.

#include "ImageIO/PNGChunks.h"
#include "recording/AnimationEncoder.h"
#include "recording/FrameCanvas.h"
#include "recording/HeldFrame.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace recording {

namespace {

// Where the animation control chunk's data begins: after the signature and
// the whole header chunk (4 + 4 + 13 + 4 bytes).
constexpr std::uint64_t animationControlData = 8 + 25 + 8;
constexpr Milliseconds longestDelay = 0xFFFF;   // in thousandths of a second
constexpr std::uint8_t filterUp = 2;

using png::put32;

void put16(std::vector<std::uint8_t>& out, std::uint16_t value)
{
    out.push_back(static_cast<std::uint8_t>(value >> 8));
    out.push_back(static_cast<std::uint8_t>(value));
}

class APNGEncoder final : public AnimationEncoder {
public:
    explicit APNGEncoder(std::unique_ptr<StagedFile> file) : file_(std::move(file)) {}
    ~APNGEncoder() override
    {
        if (deflating_)
            deflateEnd(&stream_);
    }

    bool addFrame(const backend::ScreenImage& frame, Milliseconds start) override
    {
        if (!failure().empty())
            return false;
        if (canvas_.empty() && !beginImage(frame))
            return false;
        if (frame.width != width_ || frame.height != height_)
            return fail("the screen changed its size");
        const bool first = framesWritten_ == 0 && !held_.held;
        const Rect changed = first ? Rect{0, 0, width_, height_} : canvas_.changedBy(frame);
        if (changed.empty())
            return true;   // the frame before stands longer
        if (held_.held && !writeHeldFrame(start))
            return false;
        return holdFrame(frame, changed, start);
    }

    bool finish(Milliseconds end) override
    {
        return finishFile(*file_, held_.held, [&] { return writeHeldFrame(end); }, [&] { return writeEnding(); });
    }

private:
    // The image's end, and the frame count in its animation control.
    bool writeEnding()
    {
        std::vector<std::uint8_t> control;
        put32(control, framesWritten_);
        put32(control, 0);   // plays again and again
        const auto crc = png::chunkEnd("acTL", control.data(), control.size());
        control.insert(control.end(), crc.begin(), crc.end());
        writeChunk("IEND", {});
        return file_->writeAt(animationControlData, control.data(), control.size());
    }

    bool beginImage(const backend::ScreenImage& frame)
    {
        width_ = frame.width;
        height_ = frame.height;
        if (width_ <= 0 || height_ <= 0)
            return fail("the screen is empty");
        if (deflateInit2(&stream_, Z_BEST_SPEED, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            return fail("zlib cannot start");
        deflating_ = true;
        canvas_.reset(width_, height_);
        row_.resize(1 + static_cast<std::size_t>(width_) * 3);
        previousRow_.resize(row_.size());
        file_->write(png::signature.data(), png::signature.size());
        std::vector<std::uint8_t> header;
        put32(header, static_cast<std::uint32_t>(width_));
        put32(header, static_cast<std::uint32_t>(height_));
        header.insert(header.end(), {8, 2, 0, 0, 0});   // 8-bit RGB, deflate, adaptive filters, no interlace
        writeChunk("IHDR", header);
        writeChunk("acTL", std::vector<std::uint8_t>(8, 0));   // filled in by finish()
        return file_->failure().empty() || fail(file_->failure());
    }

    // Deflates the rectangle of the frame into the held frame, and takes it
    // into the canvas that the next frame is compared with.
    bool holdFrame(const backend::ScreenImage& frame, const Rect& rect, Milliseconds start)
    {
        held_.data.clear();
        deflateReset(&stream_);
        std::fill(previousRow_.begin(), previousRow_.end(), 0);
        canvas_.take(frame, rect);
        for (int y = rect.y; y < rect.y + rect.height; ++y) {
            const std::uint32_t* kept = canvas_.row(y);
            row_[0] = filterUp;
            for (int x = 0; x < rect.width; ++x) {
                const std::uint32_t pixel = kept[rect.x + x];
                const std::uint8_t rgb[3] = {static_cast<std::uint8_t>(pixel >> 16),
                                             static_cast<std::uint8_t>(pixel >> 8),
                                             static_cast<std::uint8_t>(pixel)};
                for (int c = 0; c < 3; ++c) {
                    const std::size_t at = 1 + static_cast<std::size_t>(x) * 3 + c;
                    row_[at] = static_cast<std::uint8_t>(rgb[c] - previousRow_[at]);
                    previousRow_[at] = rgb[c];
                }
            }
            if (!deflateRow(static_cast<std::size_t>(rect.width) * 3 + 1, y + 1 == rect.y + rect.height))
                return false;
        }
        held_.held = true;
        held_.rect = rect;
        held_.start = start;
        return true;
    }

    bool deflateRow(std::size_t size, bool last)
    {
        stream_.next_in = row_.data();
        stream_.avail_in = static_cast<uInt>(size);
        std::array<std::uint8_t, 16384> out;
        int status = Z_OK;
        do {
            stream_.next_out = out.data();
            stream_.avail_out = static_cast<uInt>(out.size());
            status = deflate(&stream_, last ? Z_FINISH : Z_NO_FLUSH);
            if (status == Z_STREAM_ERROR)
                return fail("zlib failed");
            held_.data.insert(held_.data.end(), out.data(), out.data() + (out.size() - stream_.avail_out));
        } while (stream_.avail_out == 0 || (last && status != Z_STREAM_END));
        return true;
    }

    // Writes the held frame, on screen until `until`. A delay longer than a
    // frame control can say goes on in frames of one unchanged pixel.
    bool writeHeldFrame(Milliseconds until)
    {
        held_.writeShowing(
            until, longestDelay,
            [this](Milliseconds delay) {
                writeFrameControl(held_.rect, delay);
                writeFrameData(held_.data);
                return true;
            },
            [this](Milliseconds delay) {
                writeFrameControl(Rect{0, 0, 1, 1}, delay);
                writeFrameData(onePixelFrame());
                return true;
            });
        return file_->failure().empty() || fail(file_->failure());
    }

    void writeFrameControl(const Rect& rect, Milliseconds delay)
    {
        std::vector<std::uint8_t> control;
        put32(control, sequence_++);
        put32(control, static_cast<std::uint32_t>(rect.width));
        put32(control, static_cast<std::uint32_t>(rect.height));
        put32(control, static_cast<std::uint32_t>(rect.x));
        put32(control, static_cast<std::uint32_t>(rect.y));
        put16(control, static_cast<std::uint16_t>(delay));
        put16(control, 1000);
        control.push_back(0);   // leave the frame as it is
        control.push_back(0);   // replace what is under it
        writeChunk("fcTL", control);
    }

    void writeFrameData(const std::vector<std::uint8_t>& data)
    {
        // The first frame is the image's own, for viewers of plain PNG.
        if (framesWritten_++ == 0) {
            writeChunk("IDAT", data);
            return;
        }
        std::vector<std::uint8_t> numbered;
        numbered.reserve(data.size() + 4);
        put32(numbered, sequence_++);
        numbered.insert(numbered.end(), data.begin(), data.end());
        writeChunk("fdAT", numbered);
    }

    // The top left pixel again, deflated: a frame that changes nothing.
    std::vector<std::uint8_t> onePixelFrame() const
    {
        const std::uint32_t pixel = canvas_.pixel(0, 0);
        const std::uint8_t row[4] = {0, static_cast<std::uint8_t>(pixel >> 16), static_cast<std::uint8_t>(pixel >> 8),
                                     static_cast<std::uint8_t>(pixel)};
        std::vector<std::uint8_t> data(compressBound(sizeof row));
        uLongf size = static_cast<uLongf>(data.size());
        compress(data.data(), &size, row, sizeof row);
        data.resize(size);
        return data;
    }

    void writeChunk(const char type[4], const std::vector<std::uint8_t>& data)
    {
        const auto start = png::chunkStart(type, data.size());
        const auto end = png::chunkEnd(type, data.data(), data.size());
        file_->write(start.data(), start.size());
        file_->write(data.data(), data.size());
        file_->write(end.data(), end.size());
    }

    std::unique_ptr<StagedFile> file_;
    int width_ = 0;
    int height_ = 0;
    z_stream stream_{};
    bool deflating_ = false;
    FrameCanvas canvas_;
    std::vector<std::uint8_t> row_;
    std::vector<std::uint8_t> previousRow_;
    HeldFrame held_;
    std::uint32_t framesWritten_ = 0;
    std::uint32_t sequence_ = 0;
};

}

std::unique_ptr<AnimationEncoder> makeAPNGEncoder(std::unique_ptr<StagedFile> file)
{
    return std::make_unique<APNGEncoder>(std::move(file));
}

}
