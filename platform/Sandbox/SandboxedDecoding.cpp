#include "Sandbox/SandboxedDecoding.h"

#include "ImageIO/Decoding.h"
#include "Sandbox/DecoderSession.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sandbox {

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
    return session.begin(failure) && session.readHeader(maxPixels, properties, failure);
}

Ref<CGImage> decodeImage(DecoderPool& pool, const PhotoToDecode& photo, std::uint64_t maxPixels,
                         std::size_t thumbnailSize, std::string& failure, std::string* warning)
{
    DecoderSession session(pool, photo);
    imageio::Properties header;
    if (!session.begin(failure) || !session.readHeader(maxPixels, header, failure))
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
