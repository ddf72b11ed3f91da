/*
 * Takes one photo through one decoder session in a fixed order: the header, then the image's
 * shape, then its pixels into memory made here. Each step runs only if the one before succeeded,
 * and each reply is parsed before its numbers are used. A reply that does not parse faults the
 * session; one that parses but says no returns nothing, without a fault.
 */
#include "Sandbox/SandboxedDecoding.h"

#include "ImageIO/Decoding.h"
#include "Sandbox/DecoderSession.h"
#include "Sandbox/SharedMemory.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sandbox {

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
    // The memory can only be made now that the decode reply has given the sides: 4000 by 3000
    // takes 48,000,000 bytes.
    FileDescriptor memory = sealedMemory(size, failure);
    if (!memory.valid())
        return nullptr;
    bool written = false;
    // This must follow the decode request in the same session, as it carries only the memory to
    // fill. The time allowed still goes by the header's pixels, even for a thumbnail.
    if (!session.ask(session.request(RequestKind::pixels, maxPixels), memory.get(), pixels, reply, failure))
        return nullptr;
    if (!parseWrittenReply(reply.data(), reply.size(), written, failure)) {
        session.fault(failure);
        return nullptr;
    }
    if (!written)
        return nullptr;
    // The mapping outlasts the descriptor, which closes on return.
    void* mapped = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, memory.get(), 0);
    if (mapped == MAP_FAILED) {
        failure = std::string("the pixels cannot be mapped: ") + std::strerror(errno);
        return nullptr;
    }
    if (warning)
        *warning = shape.warning;
    // The mapping is handed over here, so nothing below unmaps it.
    Ref<CGImage> image = make<CGImage>(&CGImage::initWithPixels, imageio::rgbaLayout(shape.width, shape.height, shape.opaque),
                                       CGPixelBuffer::adoptMapping(mapped, size));
    if (!image)
        failure = "the decoded pixels were not accepted as an image";
    return image;
}

}
