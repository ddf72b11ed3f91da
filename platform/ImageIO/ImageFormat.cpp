/*
 * Recognises an image format from the first bytes of the data and maps it to the functions that
 * read it. formatOf compares signatures, with isHEIF looking further into the brand list of an ISO
 * media file, and codecFor turns the resulting Format into a table entry. A Format without an
 * entry gives a null codec, which callers must check for.
 */
#include "ImageIO/Decoding.h"

#include <cstring>

namespace imageio {

namespace {

// The length comes from strlen, so a signature with a zero byte in it would be cut short there.
// Input too short for the signature is no match.
bool startsWith(Input input, std::size_t offset, const char* magic)
{
    const std::size_t length = std::strlen(magic);
    return input.size >= offset + length && std::memcmp(input.bytes + offset, magic, length) == 0;
}

// An ISO media file ("ftyp" box first) whose brands name a HEIF image.
bool isHEIF(Input input)
{
    if (!startsWith(input, 4, "ftyp") || input.size < 16)
        return false;
    // The box size is big-endian and counts from the box's start: 00 00 00 18 is 24, so brands are
    // read at 8, 16 and 20. It is capped by the input's size below.
    const std::size_t boxSize = (std::size_t{input.bytes[0]} << 24) | (std::size_t{input.bytes[1]} << 16) |
                                (std::size_t{input.bytes[2]} << 8) | input.bytes[3];
    const std::size_t end = std::min(boxSize, input.size);
    static const char* const brands[] = {"heic", "heix", "heim", "heis", "hevc", "hevx", "mif1", "msf1", "avif", "avis"};
    // The major brand at 8, then (after the minor version) the compatible ones from 16.
    for (std::size_t offset = 8; offset + 4 <= end; offset += offset == 8 ? 8 : 4)
        for (const char* brand : brands)
            if (std::memcmp(input.bytes + offset, brand, 4) == 0)
                return true;
    return false;
}

}

const char* nameOf(Format format)
{
    switch (format) {
    case Format::jpeg:
        return "JPEG";
    case Format::png:
        return "PNG";
    case Format::webp:
        return "WebP";
    case Format::heif:
        return "HEIF";
    case Format::gif:
        return "GIF";
    case Format::unknown:
        break;
    }
    return "unknown";
}

Format formatOf(Input input)
{
    if (startsWith(input, 0, "\xFF\xD8\xFF"))
        return Format::jpeg;
    if (startsWith(input, 0, "\x89PNG\r\n\x1A\n"))
        return Format::png;
    if (startsWith(input, 0, "GIF87a") || startsWith(input, 0, "GIF89a"))
        return Format::gif;
    // Bytes 4 to 7 hold the RIFF chunk's size, which varies, so they are skipped.
    if (startsWith(input, 0, "RIFF") && startsWith(input, 8, "WEBP"))
        return Format::webp;
    if (isHEIF(input))
        return Format::heif;
    return Format::unknown;
}

const Codec* codecFor(Format format)
{
    // Static, so the returned pointer stays valid after the call. Entries with only three
    // initialisers leave the streaming member at its default.
    static const Codec codecs[] = {
        {Format::jpeg, readJPEGProperties, decodeJPEG, streamJPEG}, {Format::png, readPNGProperties, decodePNG, streamPNG},
        {Format::webp, readWebPProperties, decodeWebP}, {Format::heif, readHEIFProperties, decodeHEIF},
        {Format::gif, readGIFProperties, decodeGIF},
    };
    for (const Codec& codec : codecs)
        if (codec.format == format)
            return &codec;
    return nullptr;
}

}
