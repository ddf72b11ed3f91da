/*
 * Chooses a codec by looking at the bytes themselves and runs it, passing each reason for failure
 * back as text. Properties and camera thumbnails are tried on the head of the file first, and the
 * whole file is read only if that does not do. A read count of 0 asks for all of it.
 */
#include "ImageIO/PhotoDecoding.h"

#include <cstdint>

namespace imageio {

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

bool decodeUpright(Input input, const Request& request, Decoded& decoded, std::string& failure)
{
    const Codec* codec = codecOf(input, failure);
    if (!codec || !codec->decode(input, request, decoded, failure))
        return false;
    // Shrinking first leaves orient fewer pixels to turn.
    if (request.thumbnailSize > 0 && !shrinkToFit(decoded.canvas, request.thumbnailSize, failure))
        return false;
    return orient(decoded.canvas, decoded.orientation, failure);
}

}

bool readPhotoProperties(PhotoBytes& bytes, const Request& request, Properties& properties, std::string& failure)
{
    for (std::uint64_t count : {headBytes, std::uint64_t{0}}) {
        if (!bytes.read(count, failure))
            return false;
        const Input input = bytes.input();
        const Codec* codec = codecOf(input, failure);
        if (codec && codec->readProperties(input, request, properties, failure))
            return true;
        // When the head was already the whole file, a second pass would see the same bytes. After
        // a second pass succeeds, `failure` may still hold the first one's reason, so callers go
        // by the return value.
        if (bytes.whole())
            return false;
    }
    return false;
}

bool decodePhoto(PhotoBytes& bytes, const Request& request, bool embeddedThumbnail, Decoded& decoded,
                 std::string& failure)
{
    if (request.thumbnailSize > 0 && embeddedThumbnail && bytes.read(headBytes, failure) &&
        formatOf(bytes.input()) == Format::jpeg) {
        Request embedded = request;
        embedded.embeddedOnly = true;
        // The reason is dropped because the full decode below gives its own.
        std::string ignored;
        if (decodeUpright(bytes.input(), embedded, decoded, ignored))
            return true;
        // Clears whatever the failed attempt left in the canvas and orientation.
        decoded = Decoded{};
    }
    return bytes.read(0, failure) && decodeUpright(bytes.input(), request, decoded, failure);
}

std::unique_ptr<RowStream> streamPhotoRows(PhotoBytes& bytes, const Request& request, std::size_t destinationWidth,
                                           std::size_t destinationHeight, std::string& failure)
{
    if (!bytes.read(0, failure))
        return nullptr;
    const Codec* codec = codecOf(bytes.input(), failure);
    if (!codec)
        return nullptr;
    // Streaming is optional for a codec: a null streamRows means it has only the whole decode.
    if (!codec->streamRows) {
        failure = std::string(nameOf(codec->format)) + " is decoded whole";
        return nullptr;
    }
    return codec->streamRows(bytes.input(), request, destinationWidth, destinationHeight, failure);
}

}
