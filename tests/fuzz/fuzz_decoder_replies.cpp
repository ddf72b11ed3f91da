// What a decoder taken over by a hostile file may send back, read by the
// program's side of the hand-over: any bytes as each reply, to a request
// for a whole image and for a thumbnail, and as the replies of a stream of
// rows. Nothing may read past the reply,
// and what is accepted is within what was asked for.

#include "Sandbox/DecoderProtocol.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

using namespace sandbox;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    // The first byte picks the request; the rest is the reply.
    Request request;
    request.kind = RequestKind::decode;
    request.maxPixels = std::uint64_t{1} << 20;
    request.thumbnailSize = data[0] & 1 ? 128 : 0;
    imageio::Properties header;
    header.format = imageio::Format::jpeg;
    header.width = 800;
    header.height = 600;
    const std::uint8_t* reply = data + 1;
    const std::size_t length = size - 1;

    bool ok = false;
    std::string failure;
    imageio::Properties properties;
    if (parsePropertiesReply(reply, length, request, properties, ok, failure) && ok &&
        (properties.width == 0 || properties.height == 0 ||
         std::uint64_t{properties.width} * properties.height > request.maxPixels || properties.orientation < 1 ||
         properties.orientation > 8 || properties.format == imageio::Format::unknown))
        __builtin_trap();
    ImageShape shape;
    if (parseImageReply(reply, length, request, header, shape, ok, failure) && ok) {
        const bool fits = request.thumbnailSize > 0
                              ? std::max(shape.width, shape.height) <= request.thumbnailSize
                              : shape.width == header.width && shape.height == header.height;
        if (!fits || shape.width == 0 || shape.height == 0 || shape.warning.size() > maxReasonBytes)
            __builtin_trap();
    }
    if (parseStreamReply(reply, length, request, header, shape, ok, failure) && ok &&
        (shape.width == 0 || shape.height == 0 || shape.width > header.width || shape.height > header.height))
        __builtin_trap();
    // The ring's third slab, of 64 rows, after 128 rows of which the file held 100.
    const RowsReady expected{2, 64, 100, ""};
    RowsReady ready;
    if (parseRowsReply(reply, length, expected, 128, ready, failure) &&
        (ready.slab != 2 || ready.rows != 64 || ready.rowsFromFile < 100 || ready.rowsFromFile > 192))
        __builtin_trap();
    parseEndedReply(reply, length, failure);
    parseWrittenReply(reply, length, ok, failure);
    if (failure.size() > maxReasonBytes + 200)
        __builtin_trap();   // a reason the log would carry, of any length
    return 0;
}
