#include "ImageIO/CGImageSource.h"

#include "Foundation/NSData.h"
#include "ImageIO/Decoding.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

using namespace imageio;

namespace {

// Larger files are refused before they are read: no photo we decode needs more.
constexpr std::uint64_t maxFileSize = std::uint64_t{1} << 30;

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(FileDescriptor&& other) noexcept
    {
        std::swap(fd_, other.fd_);
        return *this;
    }
    ~FileDescriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    int get() const { return fd_; }

private:
    int fd_;
};

// A file's bytes are held in pages of their own, which go back to the system
// the moment they are freed: a photo's file read for one drawing leaves
// nothing behind in the heap.
template <typename T>
struct PageAllocator {
    using value_type = T;
    PageAllocator() = default;
    template <typename U>
    PageAllocator(const PageAllocator<U>&) {}

    T* allocate(std::size_t count)
    {
        void* pages = ::mmap(nullptr, count * sizeof(T), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (pages == MAP_FAILED)
            throw std::bad_alloc();
        return static_cast<T*>(pages);
    }
    void deallocate(T* pointer, std::size_t count) { ::munmap(pointer, count * sizeof(T)); }

    template <typename U>
    bool operator==(const PageAllocator<U>&) const { return true; }
};

using FileBytes = std::vector<std::uint8_t, PageAllocator<std::uint8_t>>;

// Opens the file for reading, once it is known to be a regular file of a
// size we read.
bool openFile(const std::string& path, FileDescriptor& file, std::uint64_t& size, std::string& failure)
{
    // Without waiting: a named pipe would block the open until it had a writer.
    file = FileDescriptor(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    struct stat status {};
    if (file.get() < 0 || ::fstat(file.get(), &status) != 0) {
        failure = std::strerror(errno);
        return false;
    }
    if (!S_ISREG(status.st_mode)) {
        failure = "not a regular file";
        return false;
    }
    size = static_cast<std::uint64_t>(status.st_size);
    if (size > maxFileSize) {
        failure = "the file is too large (" + std::to_string(size) + " bytes)";
        return false;
    }
    return true;
}

// The first `limit` bytes of the file, or all of it when it is shorter.
bool readFile(const std::string& path, std::uint64_t limit, FileBytes& bytes, bool& whole,
              std::string& failure)
{
    FileDescriptor file(-1);
    std::uint64_t size = 0;
    if (!openFile(path, file, size, failure))
        return false;
    bytes.resize(static_cast<std::size_t>(std::min(size, limit)));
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
    whole = size <= limit || got < bytes.size();
    bytes.resize(got);
    return true;
}

// Enough for the headers of nearly every photo: EXIF and the frame header
// of a JPEG, the boxes of a HEIF file that hold no pixels.
constexpr std::uint64_t headBytes = 256 << 10;

}

// The bytes of a source: the data it was made with, or what has been read
// of its file so far.
struct CGImageSource::Bytes {
    Ref<NSData> data;
    std::string path;
    FileBytes file;
    bool whole = false;   // `file` holds all of the file

    Input input() const
    {
        if (data)
            return {data->bytes(), data->length()};
        return {file.data(), file.size()};
    }

    // At least the first `count` bytes, or all when `count` is none.
    bool read(std::uint64_t count, std::string& failure)
    {
        if (data || whole || (count > 0 && file.size() >= count))
            return true;
        return readFile(path, count > 0 ? count : maxFileSize, file, whole, failure);
    }
};

CGImageSource::~CGImageSource() = default;

bool CGImageSource::initWithFile(const std::string& path, std::string* failure)
{
    if (!NSObject::init())
        return false;
    FileDescriptor file(-1);
    std::uint64_t size = 0;
    std::string reason;
    if (!openFile(path, file, size, reason)) {
        if (failure)
            *failure = reason;
        return false;
    }
    bytes_ = std::make_shared<Bytes>();
    bytes_->path = path;
    path_ = path;
    return true;
}

bool CGImageSource::initWithData(NSData* data)
{
    if (!NSObject::init() || !data)
        return false;
    bytes_ = std::make_shared<Bytes>();
    bytes_->data = Ref<NSData>(data);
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
        failure = "not an image in a format we read (JPEG, PNG, WebP, HEIF, AVIF, JPEG XL, GIF)";
    return codec;
}

}

// From the head of a file first; from all of it when the head is not enough.
bool CGImageSource::properties(Properties& properties, std::string& failure)
{
    Request request;
    request.maxPixels = maxPixels_;
    for (std::uint64_t count : {headBytes, std::uint64_t{0}}) {
        if (!bytes_->read(count, failure))
            return false;
        const Input input = bytes_->input();
        const Codec* codec = codecOf(input, failure);
        if (codec && codec->readProperties(input, request, properties, failure))
            return true;
        if (bytes_->whole || bytes_->data)
            return false;
    }
    return false;
}

Ref<CGImage> CGImageSource::createImage(std::string& failure, std::string* warning)
{
    return createThumbnail(0, failure, warning);
}

namespace {

bool decodeUpright(Input input, const Request& request, Decoded& decoded, std::string& failure)
{
    const Codec* codec = codecOf(input, failure);
    if (!codec || !codec->decode(input, request, decoded, failure))
        return false;
    if (request.thumbnailSize > 0 && !shrinkToFit(decoded.canvas, request.thumbnailSize, failure))
        return false;
    return orient(decoded.canvas, decoded.orientation, failure);
}

}

// createImage is the thumbnail with no bound. A thumbnail that a camera put
// beside the photo is taken from the head of its file, which holds it; the
// rest of the file is read only when there is none to take.
Ref<CGImage> CGImageSource::createThumbnail(std::size_t maxPixelSize, std::string& failure, std::string* warning)
{
    Request request;
    request.maxPixels = maxPixels_;
    request.thumbnailSize = maxPixelSize;
    Decoded decoded;
    bool done = false;
    if (maxPixelSize > 0 && !bytes_->data && !bytes_->whole && bytes_->read(headBytes, failure) &&
        formatOf(bytes_->input()) == Format::jpeg) {
        Request embedded = request;
        embedded.embeddedOnly = true;
        std::string ignored;
        done = decodeUpright(bytes_->input(), embedded, decoded, ignored);
        if (!done)
            decoded = Decoded{};
    }
    if (!done && (!bytes_->read(0, failure) || !decodeUpright(bytes_->input(), request, decoded, failure)))
        return nullptr;
    if (warning)
        *warning = decoded.warning;
    Ref<CGImage> image = std::move(decoded.canvas).makeImage();
    if (!image)
        failure = "the decoded pixels were not accepted as an image";
    return image;
}

NSData* CGImageSource::data() const
{
    return bytes_->data;
}

std::unique_ptr<RowStream> CGImageSource::streamRows(std::size_t destinationWidth, std::size_t destinationHeight,
                                                     std::string& failure)
{
    if (!bytes_->read(0, failure))
        return nullptr;
    const Input input = bytes_->input();
    const Codec* codec = codecOf(input, failure);
    if (!codec)
        return nullptr;
    if (!codec->streamRows) {
        failure = std::string(nameOf(codec->format)) + " is decoded whole";
        return nullptr;
    }
    Request request;
    request.maxPixels = maxPixels_;
    return codec->streamRows(input, request, destinationWidth, destinationHeight, failure);
}

Ref<CGImageSource> CGImageSourceCreateWithFile(const std::string& path, std::string* failure)
{
    return make<CGImageSource>(&CGImageSource::initWithFile, path, failure);
}

Ref<CGImageSource> CGImageSourceCreateWithData(NSData* data)
{
    return make<CGImageSource>(&CGImageSource::initWithData, data);
}
