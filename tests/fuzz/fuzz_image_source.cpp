// Any bytes through the steps a decoder process takes: the properties, the
// whole image, a thumbnail (a camera's own, where the bytes hold one), and
// the rows streamed for destinations small and as large as the image (up to
// a bound). Nothing may crash, read out of bounds or allocate without bound.

#include "ImageIO/PhotoDecoding.h"
#include "Sandbox/SandboxedDecoding.h"
#include "Sandbox/SharedMemory.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>
#include <string>

namespace {

// Reads every pixel, so that a short buffer shows up under the sanitiser.
unsigned touch(const Ref<CGImage>& image)
{
    unsigned sum = 0;
    if (!image)
        return sum;
    const std::size_t rowBytes = CGImageGetWidth(image) * CGImageGetBitsPerPixel(image) / 8;
    for (std::size_t y = 0; y < CGImageGetHeight(image); ++y)
        for (std::size_t x = 0; x < rowBytes; ++x)
            sum += image->row(y)[x];
    return sum;
}

// The photo's bytes as a decoder process is handed them: a descriptor of
// memory holding them.
FileDescriptor handedOver(const std::uint8_t* data, std::size_t size)
{
    std::string failure;
    return sandbox::memoryHolding(data, size, failure);
}

}

// Decoded here, as the decoder process decodes: the sanitizers then see
// every fault of the codecs.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const FileDescriptor photo = handedOver(data, size);
    if (!photo.valid())
        return 0;
    imageio::PhotoBytes bytes(photo.get());
    imageio::Request request;
    // Below the real limit every path is the same, and each run stays quick.
    request.maxPixels = std::uint64_t{1} << 22;
    imageio::Properties properties;
    std::string failure;
    const bool known = imageio::readPhotoProperties(bytes, request, properties, failure);
    imageio::Decoded whole;
    const bool decoded = imageio::decodePhoto(bytes, request, false, whole, failure);
    if (known && decoded && (whole.canvas.width() != properties.width || whole.canvas.height() != properties.height))
        __builtin_trap();   // the header and the pixels disagree on the size
    volatile unsigned sum = decoded ? touch(std::move(whole.canvas).makeImage()) : 0;
    imageio::Request thumbnail = request;
    thumbnail.thumbnailSize = 64;
    for (const bool embedded : {false, true}) {
        imageio::PhotoBytes again(photo.get());
        imageio::Decoded small;
        if (imageio::decodePhoto(again, thumbnail, embedded, small, failure))
            sum = sum + touch(std::move(small.canvas).makeImage());
    }
    // The rows streamed into destinations small and as large as the image
    // (up to a bound), as drawing an image decoded when drawn streams them.
    const imageio::Codec* codec = imageio::codecFor(imageio::formatOf(bytes.input()));
    if (!known || !properties.rowsInOrder || !codec || !codec->streamRows || !bytes.read(0, failure))
        return 0;
    for (const std::size_t limit : {std::size_t{16}, std::size_t{300}}) {
        const std::size_t width = std::min(properties.width, limit);
        const std::size_t height = std::min(properties.height, limit);
        std::unique_ptr<imageio::RowStream> rows = codec->streamRows(bytes.input(), request, width, height, failure);
        if (!rows)
            continue;
        std::vector<std::uint8_t> row(rows->width() * 4);
        for (std::size_t y = 0; y < rows->height(); ++y) {
            rows->read(row.data(), row.size(), 1);
            for (std::uint8_t byte : row)
                sum = sum + byte;
        }
    }
    return 0;
}
