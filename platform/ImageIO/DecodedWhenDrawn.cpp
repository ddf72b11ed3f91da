// Images decoded when they are drawn. The image keeps where its bytes come
// from (the file's path, or the data), not the bytes: each drawing opens a
// source of its own, reads the file, streams its rows and lets the bytes go
// with the stream. A file that no longer holds the image it held when the
// image was made is not drawn.

#include "Foundation/NSData.h"
#include "Foundation/NSLog.h"
#include "ImageIO/Decoding.h"

#include <sys/stat.h>
#include <cstdint>
#include <utility>

using namespace imageio;

namespace {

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
        : source_(std::move(source)), rows_(std::move(rows)), name_(std::move(name))
    {
    }
    ~SourceRowStream() override
    {
        if (!rows_->warning().empty())
            logAbout(name_, rows_->warning());
    }

    std::size_t width() const override { return rows_->width(); }
    std::size_t height() const override { return rows_->height(); }
    void read(std::uint8_t* rows, std::size_t bytesPerRow, std::size_t count) override
    {
        rows_->read(rows, bytesPerRow, count);
    }

private:
    Ref<CGImageSource> source_;
    std::unique_ptr<RowStream> rows_;
    std::string name_;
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
        return open(destinationWidth, destinationHeight);
    }

private:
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
