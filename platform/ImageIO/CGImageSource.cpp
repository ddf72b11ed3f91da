/*
 * Opens a photo's bytes as a descriptor and hands that to the sandbox's decoder pool, which reads
 * the header, decodes the image or streams its rows. Each request opens the bytes afresh through
 * Bytes, from the file or from the data in memory, and passes on the source's pixel limit. One of
 * the init methods must have succeeded first, since the requests use bytes_ without checking it. A
 * request that cannot open its bytes ends there, with the reason in the caller's failure string.
 */
#include "ImageIO/CGImageSource.h"

#include "Foundation/FileDescriptor.h"
#include "Foundation/NSData.h"
#include "ImageIO/Decoding.h"
#include "ImageIO/PhotoBytes.h"
#include "Sandbox/SandboxedDecoding.h"
#include "Sandbox/SharedMemory.h"
#include "Sandbox/SandboxedRowStream.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

using namespace imageio;

namespace {

// Opens the file for reading, once it is known to be a regular file of a
// size we read.
bool openFile(const std::string& path, FileDescriptor& file, std::string& failure)
{
    // Without waiting: a named pipe would block the open until it had a writer.
    file = FileDescriptor(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    struct stat status {};
    if (file.get() < 0 || ::fstat(file.get(), &status) != 0) {
        failure = std::strerror(errno);
        return false;
    }
    // Asked of the open descriptor, not of the path, so the answer holds for the very file that is
    // decoded, even if the path is replaced meanwhile.
    if (!S_ISREG(status.st_mode)) {
        failure = "not a regular file";
        return false;
    }
    const auto size = static_cast<std::uint64_t>(status.st_size);
    if (size > maxFileSize) {
        failure = "the file is too large (" + std::to_string(size) + " bytes)";
        return false;
    }
    return true;
}

}

// Where a source's bytes come from: the data it was made with, or its file,
// opened again for each decode, so that each sees the file as it is then.
struct CGImageSource::Bytes {
    Ref<NSData> data;
    std::string path;

    // A descriptor of the bytes for a decoder: the file's, or memory
    // holding the data.
    bool open(FileDescriptor& descriptor, std::string& failure) const
    {
        // Data takes precedence; path is used only when there is none.
        if (data) {
            descriptor = sandbox::memoryHolding(data->bytes(), data->length(), failure);
            return descriptor.valid();
        }
        return openFile(path, descriptor, failure);
    }

    // Holds the descriptor's bare number, so the descriptor must stay open while the photo is in
    // use. The second value is true for a file and false for data, whose path is empty.
    sandbox::PhotoToDecode photo(const FileDescriptor& descriptor) const
    {
        return {descriptor.get(), !data, path};
    }
};

CGImageSource::~CGImageSource() = default;

bool CGImageSource::initWithFile(const std::string& path, std::string* failure)
{
    if (!NSObject::init())
        return false;
    // Opened only to report an unreadable file at once. The descriptor is not kept, so a later
    // request can still fail if the file has changed or gone.
    FileDescriptor file;
    std::string reason;
    if (!openFile(path, file, reason)) {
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

bool CGImageSource::properties(Properties& properties, std::string& failure)
{
    FileDescriptor descriptor;
    return bytes_->open(descriptor, failure) &&
           sandbox::readProperties(sandbox::DecoderPool::shared(), bytes_->photo(descriptor), maxPixels_, properties,
                                   failure);
}

Ref<CGImage> CGImageSource::createImage(std::string& failure, std::string* warning)
{
    // A bound of 0 means no bound, so this decodes at full size.
    return createThumbnail(0, failure, warning);
}

Ref<CGImage> CGImageSource::createThumbnail(std::size_t maxPixelSize, std::string& failure, std::string* warning)
{
    FileDescriptor descriptor;
    if (!bytes_->open(descriptor, failure))
        return nullptr;
    return sandbox::decodeImage(sandbox::DecoderPool::shared(), bytes_->photo(descriptor), maxPixels_, maxPixelSize,
                                failure, warning);
}

NSData* CGImageSource::data() const
{
    // Null for a source made from a file.
    return bytes_->data;
}

std::unique_ptr<RowStream> CGImageSource::streamRows(std::size_t destinationWidth, std::size_t destinationHeight,
                                                     std::string& failure)
{
    FileDescriptor descriptor;
    if (!bytes_->open(descriptor, failure))
        return nullptr;
    return sandbox::streamRows(sandbox::DecoderPool::shared(), bytes_->photo(descriptor), maxPixels_,
                               destinationWidth, destinationHeight, failure);
}

Ref<CGImageSource> CGImageSourceCreateWithFile(const std::string& path, std::string* failure)
{
    return make<CGImageSource>(&CGImageSource::initWithFile, path, failure);
}

Ref<CGImageSource> CGImageSourceCreateWithData(NSData* data)
{
    return make<CGImageSource>(&CGImageSource::initWithData, data);
}
