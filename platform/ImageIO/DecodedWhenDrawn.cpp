// Images decoded when they are drawn. The image keeps where its bytes come
// from (the file's path, or the data), not the bytes: each drawing opens a
// source of its own, reads the file, streams its rows and lets the bytes go
// with the stream. A file that no longer holds the image it held when the
// image was made is not drawn.
//
// Decoding ahead opens the next drawing's stream early and, where its rows
// are no more than the destination's pixels, decodes them all, on the thread
// that asks (a worker), into one buffer the drawing stretches in place (its
// pages faulted in on the pool as the rows are decoded into it): the
// drawing (on the main thread) has nothing left to decode, and the rows go
// with the stream once drawn, before the drawn pixels go anywhere else.
// Asked for its pixels instead, the image keeps rows decoded ahead at full
// size as its pixels rather than decoding them again.

#include "Foundation/NSData.h"
#include "Foundation/NSLog.h"
#include "Foundation/PageFaulting.h"
#include "ImageIO/Decoding.h"
#include "backend/Report.h"

#include <algorithm>
#include <cstring>
#include <sys/stat.h>
#include <limits>
#include <utility>

using namespace imageio;

namespace {

void logAbout(const std::string& name, const std::string& what)
{
    NSLog("%s: %s", backend::escaped(name).c_str(), backend::escaped(what).c_str());
}

// Which file a path names, and which version of it: a file replaced, or
// rewritten in place, with another photo of the same sides and kind is told
// apart from the one the image was made from.
struct FileStamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};

    static FileStamp of(const std::string& path)
    {
        FileStamp stamp;
        struct stat status {};
        if (path.empty() || ::stat(path.c_str(), &status) != 0)
            return stamp;
        stamp.device = status.st_dev;
        stamp.inode = status.st_ino;
        stamp.size = status.st_size;
        stamp.modified = status.st_mtim;
        return stamp;
    }

    bool operator==(const FileStamp& other) const
    {
        return device == other.device && inode == other.inode && size == other.size &&
               modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec;
    }
};

bool sameImage(const Properties& a, const Properties& b)
{
    return a.format == b.format && a.width == b.width && a.height == b.height && a.hasAlpha == b.hasAlpha &&
           a.orientation == b.orientation;
}

// The stream with the source whose bytes it reads; what it found wrong with
// the file is said when it goes.
class SourceRowStream final : public CGImageRowStream {
public:
    SourceRowStream(Ref<CGImageSource> source, std::unique_ptr<RowStream> rows, std::string name)
        : source_(std::move(source)), rows_(std::move(rows)), name_(std::move(name)), width_(rows_->width()),
          height_(rows_->height())
    {
    }
    ~SourceRowStream() override
    {
        const std::string& warning = rows_ ? rows_->warning() : heldWarning_;
        if (!warning.empty())
            logAbout(name_, warning);
    }

    std::size_t width() const override { return width_; }
    std::size_t height() const override { return height_; }
    void read(std::uint8_t* rows, std::size_t bytesPerRow, std::size_t count) override
    {
        const std::size_t rowBytes = width_ * 4;
        for (; count > 0 && !held_.empty() && taken_ < height_; --count, ++taken_, rows += bytesPerRow)
            std::memcpy(rows, held_.data() + taken_ * rowBytes, rowBytes);
        if (count > 0 && rows_)
            rows_->read(rows, bytesPerRow, count);
    }
    const std::uint8_t* heldRows() const override { return held_.empty() ? nullptr : held_.data(); }

    // Every row, taken out of the stream, where it holds them all and none was read.
    CGPixelBuffer takeHeldRows()
    {
        if (held_.empty() || taken_ > 0)
            return {};
        return std::exchange(held_, CGPixelBuffer());
    }

    // Decodes every row now, when there is the memory to hold them; the
    // decoder and the file's bytes then go, as nothing is left to read.
    void holdAllRows()
    {
        const std::size_t rowBytes = width_ * 4;
        if (!rows_ || height_ > std::numeric_limits<std::size_t>::max() / rowBytes)
            return;
        held_ = CGPixelBuffer::allocate(height_ * rowBytes);
        if (held_.empty())
            return;
        {
            const PageFaulting faulting(held_.data(), held_.size());
            rows_->read(held_.data(), rowBytes, height_);
        }
        heldWarning_ = rows_->warning();
        rows_.reset();
        source_.reset();
    }

private:
    Ref<CGImageSource> source_;
    std::unique_ptr<RowStream> rows_;   // none once every row is held
    std::string name_;
    std::size_t width_, height_;
    CGPixelBuffer held_;                // every row, decoded ahead
    std::size_t taken_ = 0;             // of those, the rows read so far
    std::string heldWarning_;           // what the decoder found wrong, once it has gone
};

class SourceDecoder final : public CGImageDecoder {
public:
    SourceDecoder(std::string path, Ref<NSData> data, std::uint64_t maxPixels, Properties properties)
        : path_(std::move(path)), data_(std::move(data)), maxPixels_(maxPixels), properties_(properties),
          stamp_(data_ ? FileStamp{} : FileStamp::of(path_))
    {
    }

    Ref<CGImage> decodeWhole() override
    {
        // Rows decoded ahead at full size are the pixels a whole decode gives.
        if (std::unique_ptr<SourceRowStream> ahead = std::move(ahead_); ahead && aheadReduction_ == 1)
            if (CGPixelBuffer rows = ahead->takeHeldRows(); !rows.empty())
                return make<CGImage>(&CGImage::initWithPixels,
                                     rgbaLayout(properties_.width, properties_.height, !properties_.hasAlpha),
                                     std::move(rows));
        std::string failure;
        std::string warning;
        Ref<CGImageSource> source = reopen(failure);
        Ref<CGImage> image = source ? source->createImage(failure, &warning) : nullptr;
        if (!image)
            logAbout(name(), failure);
        else if (!warning.empty())
            logAbout(name(), warning);
        return image;
    }

    std::unique_ptr<CGImageRowStream> streamRows(std::size_t destinationWidth, std::size_t destinationHeight) override
    {
        std::unique_ptr<SourceRowStream> ahead = std::move(ahead_);
        if (ahead && aheadReduction_ == reduction(destinationWidth, destinationHeight))
            return ahead;
        return open(destinationWidth, destinationHeight);
    }

    void decodeAhead(std::size_t destinationWidth, std::size_t destinationHeight) override
    {
        ahead_ = open(destinationWidth, destinationHeight);
        aheadReduction_ = reduction(destinationWidth, destinationHeight);
        // Rows of more pixels than the destination's are left to stream: held,
        // they would outweigh the drawn pixels they sit beside.
        const auto pixels = [](std::uint64_t width, std::uint64_t height) { return width * height; };
        if (ahead_ && pixels(ahead_->width(), ahead_->height()) <= pixels(destinationWidth, destinationHeight))
            ahead_->holdAllRows();
    }

private:
    // What the stream for a destination of these sides divides the image's sides by.
    unsigned reduction(std::size_t destinationWidth, std::size_t destinationHeight) const
    {
        return properties_.format == Format::jpeg
                   ? jpegStreamReduction(properties_.width, properties_.height, destinationWidth, destinationHeight)
                   : 1;
    }

    std::unique_ptr<SourceRowStream> open(std::size_t destinationWidth, std::size_t destinationHeight) const
    {
        std::string failure;
        Ref<CGImageSource> source = reopen(failure);
        std::unique_ptr<RowStream> rows =
            source ? source->streamRows(destinationWidth, destinationHeight, failure) : nullptr;
        if (!rows)
            return nullptr;   // decoded whole instead, which says what is wrong
        return std::make_unique<SourceRowStream>(std::move(source), std::move(rows), name());
    }

    std::string name() const { return data_ ? "image data" : path_; }

    // A source of its own, once it is known to hold the same image.
    Ref<CGImageSource> reopen(std::string& failure) const
    {
        Ref<CGImageSource> source = data_ ? CGImageSourceCreateWithData(data_) : CGImageSourceCreateWithFile(path_, &failure);
        if (!source)
            return nullptr;
        source->setMaxPixels(maxPixels_);
        Properties now;
        if (!source->properties(now, failure))
            return nullptr;
        if (!sameImage(now, properties_) || (!data_ && !(FileStamp::of(path_) == stamp_))) {
            failure = "the file changed since it was opened";
            return nullptr;
        }
        return source;
    }

    std::string path_;
    Ref<NSData> data_;
    std::uint64_t maxPixels_;
    Properties properties_;
    FileStamp stamp_;   // the file's, as it was when the image was made
    std::unique_ptr<SourceRowStream> ahead_;   // the next drawing's stream, decoded ahead
    unsigned aheadReduction_ = 1;
};

}

Ref<CGImage> CGImageSource::createImageDecodedWhenDrawn(std::string& failure, std::string* warning)
{
    Properties properties;
    if (!this->properties(properties, failure))
        return nullptr;
    if (!properties.rowsInOrder)
        return createImage(failure, warning);
    // What a decode finds before its first row (too little data for the
    // sides its header claims, a scan that breaks off at once) refuses the
    // image now, as a whole decode would, and says so as it does.
    {
        std::unique_ptr<RowStream> probe = streamRows(properties.width, properties.height, failure);
        if (!probe)
            return nullptr;
        CGPixelBuffer firstRow = CGPixelBuffer::allocate(probe->width() * 4);
        if (firstRow.empty()) {
            failure = "not enough memory for a row of " + std::to_string(probe->width()) + " pixels";
            return nullptr;
        }
        probe->read(firstRow.data(), firstRow.size(), 1);
        if (probe->rowsFromFile() == 0)
            return createImage(failure, warning);
    }
    Ref<CGImage> image = make<CGImage>(
        &CGImage::initWithDecoder, rgbaLayout(properties.width, properties.height, !properties.hasAlpha),
        std::make_unique<SourceDecoder>(path(), Ref<NSData>(data()), maxPixels_, properties));
    if (!image)
        failure = "the image's layout was not accepted";
    return image;
}
