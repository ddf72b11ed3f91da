#include "ImageIO/CGImageSource.h"

#include "Foundation/NSData.h"
#include "ImageIO/Decoding.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace imageio;

namespace {

// Larger files are refused before they are read: no photo we decode needs more.
constexpr std::uint64_t maxFileSize = std::uint64_t{1} << 30;

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    int get() const { return fd_; }

private:
    int fd_;
};

bool readFile(const std::string& path, std::vector<std::uint8_t>& bytes, std::string& failure)
{
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat status {};
    if (file.get() < 0 || ::fstat(file.get(), &status) != 0) {
        failure = std::strerror(errno);
        return false;
    }
    if (!S_ISREG(status.st_mode)) {
        failure = "not a regular file";
        return false;
    }
    if (static_cast<std::uint64_t>(status.st_size) > maxFileSize) {
        failure = "the file is too large (" + std::to_string(status.st_size) + " bytes)";
        return false;
    }
    bytes.resize(static_cast<std::size_t>(status.st_size));
    std::size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::read(file.get(), bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            failure = std::strerror(errno);
            return false;
        }
        if (n == 0)
            break;   // the file shrank while we read it: decode what is there
        got += static_cast<std::size_t>(n);
    }
    bytes.resize(got);
    return true;
}

}

struct CGImageSource::Bytes {
    Ref<NSData> data;
    std::vector<std::uint8_t> file;

    Input input() const
    {
        if (data)
            return {data->bytes(), data->length()};
        return {file.data(), file.size()};
    }
};

CGImageSource::~CGImageSource() = default;

bool CGImageSource::initWithFile(const std::string& path, std::string* failure)
{
    if (!NSObject::init())
        return false;
    auto bytes = std::make_shared<Bytes>();
    std::string reason;
    if (!readFile(path, bytes->file, reason)) {
        if (failure)
            *failure = reason;
        return false;
    }
    path_ = path;
    bytes_ = std::move(bytes);
    return true;
}

bool CGImageSource::initWithData(NSData* data)
{
    if (!NSObject::init() || !data)
        return false;
    auto bytes = std::make_shared<Bytes>();
    bytes->data = Ref<NSData>(data);
    bytes_ = std::move(bytes);
    return true;
}

namespace {

const Codec* codecOf(Input input, std::string& failure)
{
    if (input.size == 0) {
        failure = "empty: no image data";
        return nullptr;
    }
    const Codec* codec = codecFor(formatOf(input));
    if (!codec)
        failure = "not an image in a format we read (JPEG, PNG, WebP, HEIF, GIF)";
    return codec;
}

}

bool CGImageSource::properties(Properties& properties, std::string& failure)
{
    const Input input = bytes_->input();
    const Codec* codec = codecOf(input, failure);
    Request request;
    request.maxPixels = maxPixels_;
    return codec && codec->readProperties(input, request, properties, failure);
}

Ref<CGImage> CGImageSource::createImage(std::string& failure, std::string* warning)
{
    return createThumbnail(0, failure, warning);
}

// createImage is the thumbnail with no bound.
Ref<CGImage> CGImageSource::createThumbnail(std::size_t maxPixelSize, std::string& failure, std::string* warning)
{
    const Input input = bytes_->input();
    const Codec* codec = codecOf(input, failure);
    if (!codec)
        return nullptr;
    Request request;
    request.maxPixels = maxPixels_;
    request.thumbnailSize = maxPixelSize;
    Decoded decoded;
    if (!codec->decode(input, request, decoded, failure))
        return nullptr;
    if (maxPixelSize > 0 && !shrinkToFit(decoded.canvas, maxPixelSize, failure))
        return nullptr;
    if (!orient(decoded.canvas, decoded.orientation, failure))
        return nullptr;
    if (warning)
        *warning = decoded.warning;
    Ref<CGImage> image = std::move(decoded.canvas).makeImage();
    if (!image)
        failure = "the decoded pixels were not accepted as an image";
    return image;
}

Ref<CGImageSource> CGImageSourceCreateWithFile(const std::string& path, std::string* failure)
{
    return make<CGImageSource>(&CGImageSource::initWithFile, path, failure);
}

Ref<CGImageSource> CGImageSourceCreateWithData(NSData* data)
{
    return make<CGImageSource>(&CGImageSource::initWithData, data);
}
