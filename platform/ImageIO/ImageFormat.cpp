/*
 * Recognises an image's format from its leading bytes alone, and maps that format to a display
 * name and to the functions that read it. formatOf tries the fixed signatures first and leaves the
 * ISO media brands to heifFormatOf; its result is the key for nameOf and codecFor. Input matching
 * nothing becomes Format::unknown, for which codecFor yields null.
 */
#include "ImageIO/Decoding.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <string_view>

namespace imageio {

namespace {

bool startsWith(Input input, std::size_t offset, std::string_view magic)
{
    // The size is tested first, so input shorter than the signature is a plain mismatch and memcmp
    // stays within the buffer.
    return input.size >= offset + magic.size() && std::memcmp(input.bytes + offset, magic.data(), magic.size()) == 0;
}

// Checks no bounds: the caller must ensure that four bytes exist at `offset`.
bool brandIs(Input input, std::size_t offset, std::initializer_list<const char*> brands)
{
    for (const char* brand : brands)
        if (std::memcmp(input.bytes + offset, brand, 4) == 0)
            return true;
    return false;
}

// An ISO media file ("ftyp" box first) whose brands name a HEIF image: AVIF
// where its brands name AV1 pictures, and where the major brand says nothing
// of the codec (mif1, say), where a compatible brand does.
Format heifFormatOf(Input input)
{
    if (!startsWith(input, 4, "ftyp") || input.size < 16)
        return Format::unknown;
    const std::size_t boxSize = (std::size_t{input.bytes[0]} << 24) | (std::size_t{input.bytes[1]} << 16) |
                                (std::size_t{input.bytes[2]} << 8) | input.bytes[3];
    // A box size below 20 leaves no room for a compatible brand, so the major brand alone decides.
    const std::size_t end = std::min(boxSize, input.size);
    const std::initializer_list<const char*> av1 = {"avif", "avis"};
    const std::initializer_list<const char*> hevc = {"heic", "heix", "heim", "heis", "hevc", "hevx"};
    const std::initializer_list<const char*> either = {"mif1", "msf1"};
    if (brandIs(input, 8, av1))
        return Format::avif;
    if (brandIs(input, 8, hevc))
        return Format::heif;
    // Only remembered, not returned: with major brand mif1 and compatible brands heic, then avif,
    // the loop must still reach avif and answer AVIF.
    bool heif = brandIs(input, 8, either);
    // After the major brand and the minor version, the compatible brands from 16.
    for (std::size_t offset = 16; offset + 4 <= end; offset += 4) {
        if (brandIs(input, offset, av1))
            return Format::avif;
        heif = heif || brandIs(input, offset, hevc) || brandIs(input, offset, either);
    }
    return heif ? Format::heif : Format::unknown;
}

// A JPEG XL codestream, bare or in its ISO media container.
bool isJPEGXL(Input input)
{
    // The container's signature starts with zero bytes, so its length is given: measured as a C
    // string it would be empty and match every input.
    return startsWith(input, 0, "\xFF\x0A") ||
           startsWith(input, 0, std::string_view("\0\0\0\x0CJXL \r\n\x87\n", 12));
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
    case Format::avif:
        return "AVIF";
    case Format::jxl:
        return "JPEG XL";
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
    if (isJPEGXL(input))
        return Format::jxl;
    return heifFormatOf(input);
}

// The result points into a static table: it stays valid and is not the caller's to free.
const Codec* codecFor(Format format)
{
    static const Codec codecs[] = {
        {Format::jpeg, readJPEGProperties, decodeJPEG, streamJPEG}, {Format::png, readPNGProperties, decodePNG, streamPNG},
        {Format::webp, readWebPProperties, decodeWebP}, {Format::heif, readHEIFProperties, decodeHEIF},
        {Format::avif, readHEIFProperties, decodeHEIF}, {Format::jxl, readJPEGXLProperties, decodeJPEGXL},
        {Format::gif, readGIFProperties, decodeGIF},
    };
    for (const Codec& codec : codecs)
        if (codec.format == format)
            return &codec;
    return nullptr;
}

}
