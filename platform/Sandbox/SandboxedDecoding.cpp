#include "Sandbox/SandboxedDecoding.h"

#include "ImageIO/Decoding.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sandbox {

namespace {

// What a decoder holds before it decodes anything: its libraries, and the
// stacks and heaps of its threads (about 400 MiB of data on a machine of
// fifteen cores), with room to spare.
constexpr std::uint64_t baseMemory = std::uint64_t{1} << 30;

// One photo's work with one decoder of the pool: the decoder goes back to
// the pool when the work is done, or is replaced when it failed, and the
// photo with it is not tried again.
class DecoderSession {
public:
    DecoderSession(DecoderPool& pool, const PhotoToDecode& photo) : pool_(pool), photo_(photo) {}
    ~DecoderSession()
    {
        if (decoder_ && failed_)
            pool_.replace(std::move(decoder_));
        else if (decoder_)
            pool_.giveBack(std::move(decoder_));
    }

    // The decoder, once the photo is known to be one to try.
    bool begin(std::string& failure)
    {
        struct stat status {};
        if (::fstat(photo_.descriptor, &status) != 0) {
            failure = std::strerror(errno);
            return false;
        }
        identity_ = PhotoIdentity::of(status);
        fileSize_ = static_cast<std::uint64_t>(status.st_size);
        std::string before;
        if (photo_.isFile && pool_.failedBefore(identity_, before)) {
            failure = before + "; not tried again";
            return false;
        }
        decoder_ = pool_.take(failure);
        return decoder_ != nullptr;
    }

    // One request and its reply, within the memory and time it may take.
    bool ask(const Request& request, int descriptor, std::uint64_t pixels, std::vector<std::uint8_t>& reply,
             std::string& failure)
    {
        decoder_->limitMemory(baseMemory + 2 * fileSize_ + 12 * pixels);
        const auto bound = pool_.options().timeBase +
                           pool_.options().timePerMegapixel * static_cast<long long>(pixels / 1000000);
        if (decoder_->exchange(encodeRequest(request), descriptor, reply, Clock::now() + bound, failure))
            return true;
        if (failure == "the decoder took too long")
            failure += " (over " + std::to_string(bound.count() / 1000.0).substr(0, 4) + " s)";
        return fault(failure);
    }

    // The decoder misbehaved or died: it goes, and so does the photo.
    bool fault(const std::string& reason)
    {
        failed_ = true;
        if (photo_.isFile)
            pool_.noteFailure(identity_, reason);
        return false;
    }

    Request request(RequestKind kind, std::uint64_t maxPixels) const
    {
        Request request;
        request.kind = kind;
        request.maxPixels = maxPixels;
        request.fault = kind == RequestKind::decode ? pool_.faultFor(photo_.name) : Fault::none;
        request.embeddedThumbnail = photo_.isFile;
        return request;
    }

    int photoDescriptor() const { return photo_.descriptor; }

private:
    DecoderPool& pool_;
    const PhotoToDecode& photo_;
    std::unique_ptr<DecoderProcess> decoder_;
    PhotoIdentity identity_;
    std::uint64_t fileSize_ = 0;
    bool failed_ = false;
};

bool askProperties(DecoderSession& session, std::uint64_t maxPixels, imageio::Properties& properties,
                   std::string& failure)
{
    const Request request = session.request(RequestKind::properties, maxPixels);
    std::vector<std::uint8_t> reply;
    if (!session.ask(request, session.photoDescriptor(), 0, reply, failure))
        return false;
    bool decoded = false;
    if (!parsePropertiesReply(reply.data(), reply.size(), request, properties, decoded, failure))
        return session.fault(failure);
    return decoded;
}

// Memory for the pixels, of the size the program worked out, that the
// decoder can neither shrink nor grow.
FileDescriptor sealedMemory(std::size_t size, std::string& failure)
{
    FileDescriptor memory(::memfd_create("pelorin-pixels", MFD_CLOEXEC | MFD_ALLOW_SEALING));
    if (!memory.valid() || ::ftruncate(memory.get(), static_cast<off_t>(size)) != 0 ||
        ::fcntl(memory.get(), F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL) != 0) {
        failure = std::string("no shared memory for the pixels: ") + std::strerror(errno);
        return FileDescriptor();
    }
    return memory;
}

}

FileDescriptor memoryHolding(const std::uint8_t* bytes, std::size_t size, std::string& failure)
{
    FileDescriptor memory = sealedMemory(size, failure);
    std::size_t written = 0;
    while (memory.valid() && written < size) {
        const ssize_t n = ::pwrite(memory.get(), bytes + written, size - written, static_cast<off_t>(written));
        if (n <= 0) {
            failure = std::string("the image's data cannot be handed over: ") + std::strerror(errno);
            return FileDescriptor();
        }
        written += static_cast<std::size_t>(n);
    }
    return memory;
}

bool readProperties(DecoderPool& pool, const PhotoToDecode& photo, std::uint64_t maxPixels,
                    imageio::Properties& properties, std::string& failure)
{
    DecoderSession session(pool, photo);
    return session.begin(failure) && askProperties(session, maxPixels, properties, failure);
}

Ref<CGImage> decodeImage(DecoderPool& pool, const PhotoToDecode& photo, std::uint64_t maxPixels,
                         std::size_t thumbnailSize, std::string& failure, std::string* warning)
{
    DecoderSession session(pool, photo);
    imageio::Properties header;
    if (!session.begin(failure) || !askProperties(session, maxPixels, header, failure))
        return nullptr;
    Request request = session.request(RequestKind::decode, maxPixels);
    request.thumbnailSize = thumbnailSize;
    const std::uint64_t pixels = std::uint64_t{header.width} * header.height;
    std::vector<std::uint8_t> reply;
    if (!session.ask(request, session.photoDescriptor(), pixels, reply, failure))
        return nullptr;
    ImageShape shape;
    bool decoded = false;
    if (!parseImageReply(reply.data(), reply.size(), request, header, shape, decoded, failure)) {
        session.fault(failure);
        return nullptr;
    }
    if (!decoded)
        return nullptr;
    // Sides checked against the request: the product fits, in 64 bits.
    const std::size_t size = shape.width * shape.height * 4;
    FileDescriptor memory = sealedMemory(size, failure);
    if (!memory.valid())
        return nullptr;
    bool written = false;
    if (!session.ask(session.request(RequestKind::pixels, maxPixels), memory.get(), pixels, reply, failure))
        return nullptr;
    if (!parseWrittenReply(reply.data(), reply.size(), written, failure)) {
        session.fault(failure);
        return nullptr;
    }
    if (!written)
        return nullptr;
    void* mapped = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, memory.get(), 0);
    if (mapped == MAP_FAILED) {
        failure = std::string("the pixels cannot be mapped: ") + std::strerror(errno);
        return nullptr;
    }
    if (warning)
        *warning = shape.warning;
    Ref<CGImage> image = make<CGImage>(&CGImage::initWithPixels, imageio::rgbaLayout(shape.width, shape.height, shape.opaque),
                                       CGPixelBuffer::adoptMapping(mapped, size));
    if (!image)
        failure = "the decoded pixels were not accepted as an image";
    return image;
}

}
