/*
 * Turns requests and replies into bytes and back, for both ends of the decoder's socket. A message
 * is a magic number, a kind and then fields in a fixed order, so each encoder and its parser must
 * change together. Reply parsers begin with readHeader(), read into local values, check them
 * against what was asked, and fill the caller's result last, so a refused reply leaves that result
 * as it was. Where a parser has a flag for success, true with the flag clear means a well-formed
 * reply saying that the decoder failed.
 */
#include "Sandbox/DecoderProtocol.h"

#include "ImageIO/Decoding.h"
#include "Sandbox/WireFormat.h"

#include <algorithm>
#include <cstdint>

namespace sandbox {

namespace {

// The two numbers differ, so a request taken for a reply, or the reverse, is refused at its first
// field.
constexpr std::uint32_t requestMagic = 0x50445251;   // "QRDP"
constexpr std::uint32_t replyMagic = 0x50445250;

// These numbers travel in the message and are not those of RequestKind: an end request is 7 there,
// its reply 6 here.
enum class ReplyKind : std::uint32_t { properties = 1, image = 2, written = 3, stream = 4, rows = 5, ended = 6 };

// The bound on one key or one value. The encoder stops at a longer one because the parser reads
// with the same bound.
constexpr std::size_t maxTextBytes = 16 << 10;

// The header common to every reply, and a failure's reason.
MessageWriter replyHeader(ReplyKind kind, bool ok, const std::string& failure)
{
    // On failure the message is complete after the reason, and callers add nothing to it:
    // readHeader() insists that it ends there. The reason is cut to the bound with which
    // readHeader() reads it.
    MessageWriter writer;
    writer.put(replyMagic);
    writer.put(kind);
    writer.put(static_cast<std::uint8_t>(ok));
    if (!ok)
        writer.putString(failure.substr(0, maxReasonBytes));
    return writer;
}

// Returns false so that a check can refuse the reply and leave its parser in one statement.
bool fail(std::string& failure, const std::string& what)
{
    failure = "the decoder's reply was refused: " + what;
    return false;
}

// The header common to every reply; on a decoder's failure, its reason.
// False when the reply is not of the kind expected.
bool readHeader(MessageReader& reader, ReplyKind expected, bool& ok, std::string& failure)
{
    // Nothing has been read yet, so what remains is the whole message.
    if (reader.remaining() > maxReplyBytes)
        return fail(failure, "too long");
    std::uint32_t magic = 0;
    ReplyKind kind{};
    std::uint8_t okByte = 0;
    if (!reader.get(magic) || !reader.get(kind) || !reader.get(okByte) || magic != replyMagic)
        return fail(failure, "not a reply");
    // Comparing with the one kind expected also refuses numbers that are no ReplyKind at all.
    if (kind != expected)
        return fail(failure, "a reply to another request");
    // The flag is read as a byte and checked before it becomes a bool: a 2 is refused, not taken
    // for true.
    if (okByte > 1)
        return fail(failure, "neither done nor failed");
    ok = okByte == 1;
    if (ok)
        return true;
    std::string reason;
    if (!reader.getString(reason, maxReasonBytes) || !reader.atEnd())
        return fail(failure, "a failure without a reason");
    // The return value is still true here: the reply is well formed and only ok says that the
    // decoder failed, so callers must look at both. An empty reason is replaced so that there is
    // something to log.
    failure = reason.empty() ? "the decoder gave no reason" : reason;
    return true;
}

// An image's sides, within the pixels asked for.
bool readSides(MessageReader& reader, const Request& request, std::uint64_t& width, std::uint64_t& height,
               std::string& failure)
{
    // The sides stay 64 bits wide until they have been checked against the request's pixels; the
    // parsers narrow them to size_t only after this has returned true.
    if (!reader.get(width) || !reader.get(height))
        return fail(failure, "sides broken off");
    std::string sizeFailure;
    if (!imageio::checkSize(width, height, request.maxPixels, sizeFailure))
        return fail(failure, "sides beyond those asked for (" + std::to_string(width) + " x " +
                                 std::to_string(height) + ")");
    return true;
}

bool knownFormat(std::uint32_t format)
{
    // The range leaves out unknown and ends at gif, so a format numbered after gif would be
    // refused until this bound moves.
    return format > static_cast<std::uint32_t>(imageio::Format::unknown) &&
           format <= static_cast<std::uint32_t>(imageio::Format::gif);
}

}

bool faultNamed(const std::string& name, Fault& fault)
{
    static const struct {
        const char* name;
        Fault fault;
    } names[] = {{"crash", Fault::crash}, {"forbidden-call", Fault::forbiddenCall}, {"memory", Fault::memory},
                 {"hang", Fault::hang}};
    for (const auto& entry : names)
        if (name == entry.name) {
            fault = entry.fault;
            return true;
        }
    // For an unknown name the caller's fault is left as it was.
    return false;
}

std::vector<std::uint8_t> encodeRequest(const Request& request)
{
    // Every field is written whatever the kind, so all requests share one layout and
    // parseRequest() needs no cases.
    MessageWriter writer;
    writer.put(requestMagic);
    writer.put(request.kind);
    writer.put(request.maxPixels);
    writer.put(request.thumbnailSize);
    writer.put(static_cast<std::uint8_t>(request.embeddedThumbnail));
    writer.put(request.fault);
    writer.put(request.destinationWidth);
    writer.put(request.destinationHeight);
    writer.put(request.slabCount);
    writer.put(request.slabRows);
    writer.put(request.slab);
    return writer.bytes();
}

bool parseRequest(const std::uint8_t* bytes, std::size_t size, Request& request)
{
    MessageReader reader(bytes, size);
    std::uint32_t magic = 0;
    std::uint8_t embedded = 0;
    // The chain stops at the first field that cannot be read, and atEnd() refuses a message with
    // bytes left over. Fields go straight into the caller's request, which may therefore be half
    // filled when the result is false.
    const bool read = reader.get(magic) && magic == requestMagic && reader.get(request.kind) &&
                      reader.get(request.maxPixels) && reader.get(request.thumbnailSize) && reader.get(embedded) &&
                      reader.get(request.fault) && reader.get(request.destinationWidth) &&
                      reader.get(request.destinationHeight) && reader.get(request.slabCount) &&
                      reader.get(request.slabRows) && reader.get(request.slab) && reader.atEnd();
    request.embeddedThumbnail = embedded == 1;
    // The enums were read as plain numbers, so their ranges are checked here: kinds 1 to 7, faults
    // 0 to 4. A kind or fault added after the last one needs its bound moved.
    return read && embedded <= 1 && request.kind >= RequestKind::properties && request.kind <= RequestKind::end &&
           request.fault <= Fault::hang;
}

std::vector<std::uint8_t> encodePropertiesReply(bool ok, const imageio::Properties& properties,
                                                const std::string& failure)
{
    MessageWriter writer = replyHeader(ReplyKind::properties, ok, failure);
    if (!ok)
        return writer.bytes();
    writer.put(static_cast<std::uint32_t>(properties.format));
    writer.put(static_cast<std::uint64_t>(properties.width));
    writer.put(static_cast<std::uint64_t>(properties.height));
    writer.put(static_cast<std::int32_t>(properties.orientation));
    writer.put(static_cast<std::uint8_t>(properties.hasAlpha));
    writer.put(static_cast<std::uint8_t>(properties.rowsInOrder));
    // The text entries that fit, whole, in order.
    std::size_t count = 0;
    // Counts what is already written plus the entry count still to come, so that the sum can be
    // held against maxReplyBytes.
    std::size_t size = writer.size() + sizeof(std::uint32_t);
    for (const imageio::TextEntry& entry : properties.text) {
        // Two lengths and the texts themselves: a key of 5 bytes with a value of 10 takes 8 + 15 =
        // 23.
        const std::size_t entrySize = 2 * sizeof(std::uint32_t) + entry.key.size() + entry.value.size();
        // The first entry that does not fit ends the list, even if a shorter one follows. With
        // keys of 5 bytes and values of 16384, an entry takes 16397; four would need 65588, more
        // than the 65536 allowed, so three are sent.
        if (entry.key.size() > maxTextBytes || entry.value.size() > maxTextBytes || size + entrySize > maxReplyBytes)
            break;
        size += entrySize;
        ++count;
    }
    // The number goes ahead of the entries, which is why they were measured in a pass of their
    // own.
    writer.put(static_cast<std::uint32_t>(count));
    for (std::size_t i = 0; i < count; ++i) {
        writer.putString(properties.text[i].key);
        writer.putString(properties.text[i].value);
    }
    return writer.bytes();
}

bool parsePropertiesReply(const std::uint8_t* bytes, std::size_t size, const Request& request,
                          imageio::Properties& properties, bool& decoded, std::string& failure)
{
    MessageReader reader(bytes, size);
    if (!readHeader(reader, ReplyKind::properties, decoded, failure))
        return false;
    // The decoder's own reason is already in failure, and properties is left alone.
    if (!decoded)
        return true;
    std::uint32_t format = 0;
    if (!reader.get(format) || !knownFormat(format))
        return fail(failure, "a format not asked for");
    std::uint64_t width = 0;
    std::uint64_t height = 0;
    if (!readSides(reader, request, width, height, failure))
        return false;
    std::int32_t orientation = 0;
    std::uint8_t hasAlpha = 0;
    std::uint8_t rowsInOrder = 0;
    std::uint32_t count = 0;
    if (!reader.get(orientation) || !reader.get(hasAlpha) || !reader.get(rowsInOrder) || !reader.get(count))
        return fail(failure, "a header broken off");
    // EXIF numbers its orientations 1 to 8.
    if (orientation < 1 || orientation > 8)
        return fail(failure, "an orientation that is none (" + std::to_string(orientation) + ")");
    if (hasAlpha > 1 || rowsInOrder > 1)
        return fail(failure, "a flag that is neither set nor clear");
    // Each entry takes at least its two lengths.
    if (count > reader.remaining() / (2 * sizeof(std::uint32_t)))
        return fail(failure, "more text entries than it holds");
    imageio::Properties parsed;
    parsed.format = static_cast<imageio::Format>(format);
    parsed.width = static_cast<std::size_t>(width);
    parsed.height = static_cast<std::size_t>(height);
    parsed.orientation = orientation;
    parsed.hasAlpha = hasAlpha == 1;
    parsed.rowsInOrder = rowsInOrder == 1;
    // The count was checked against the bytes left, so even a full reply of 65536 bytes cannot
    // claim more than 8192 entries here. Without that check a few bytes could ask for billions.
    parsed.text.resize(count);
    for (imageio::TextEntry& entry : parsed.text)
        if (!reader.getString(entry.key, maxTextBytes) || !reader.getString(entry.value, maxTextBytes))
            return fail(failure, "a text entry broken off");
    if (!reader.atEnd())
        return fail(failure, "bytes past its end");
    properties = std::move(parsed);
    return true;
}

namespace {

// Image and stream replies share this layout and differ only in their kind, which keeps one from
// being accepted as the other.
std::vector<std::uint8_t> encodeShapeReply(ReplyKind kind, bool ok, const ImageShape& shape,
                                           const std::string& failure)
{
    MessageWriter writer = replyHeader(kind, ok, failure);
    if (!ok)
        return writer.bytes();
    writer.put(static_cast<std::uint64_t>(shape.width));
    writer.put(static_cast<std::uint64_t>(shape.height));
    writer.put(static_cast<std::uint8_t>(shape.opaque));
    writer.putString(shape.warning.substr(0, maxReasonBytes));
    return writer.bytes();
}

// The sides of rows or of an image, within the pixels asked for.
bool parseShapeReply(const std::uint8_t* bytes, std::size_t size, ReplyKind kind, const Request& request,
                     ImageShape& shape, bool& ok, std::string& failure)
{
    MessageReader reader(bytes, size);
    if (!readHeader(reader, kind, ok, failure))
        return false;
    if (!ok)
        return true;
    std::uint64_t width = 0;
    std::uint64_t height = 0;
    if (!readSides(reader, request, width, height, failure))
        return false;
    std::uint8_t opaque = 0;
    ImageShape parsed;
    // The warning is the last field, so the end of the message is checked along with it.
    if (!reader.get(opaque) || !reader.getString(parsed.warning, maxReasonBytes) || !reader.atEnd())
        return fail(failure, "an image's description broken off");
    if (opaque > 1)
        return fail(failure, "a flag that is neither set nor clear");
    parsed.width = static_cast<std::size_t>(width);
    parsed.height = static_cast<std::size_t>(height);
    parsed.opaque = opaque == 1;
    shape = std::move(parsed);
    return true;
}

std::string sidesOf(const ImageShape& shape)
{
    return "(" + std::to_string(shape.width) + " x " + std::to_string(shape.height) + ")";
}

}

std::vector<std::uint8_t> encodeImageReply(bool ok, const ImageShape& shape, const std::string& failure)
{
    return encodeShapeReply(ReplyKind::image, ok, shape, failure);
}

bool parseImageReply(const std::uint8_t* bytes, std::size_t size, const Request& request,
                     const imageio::Properties& header, ImageShape& shape, bool& decoded, std::string& failure)
{
    ImageShape parsed;
    if (!parseShapeReply(bytes, size, ReplyKind::image, request, parsed, decoded, failure))
        return false;
    if (!decoded)
        return true;
    // A whole image must match exactly: after a header of 4000 x 3000, a reply of 3000 x 4000 is
    // refused although it has as many pixels.
    if (request.thumbnailSize == 0 && (parsed.width != header.width || parsed.height != header.height))
        return fail(failure, "sides other than its header's " + sidesOf(parsed));
    // Only the longer side is bounded: for a size of 256, 256 x 192 passes and 257 x 100 does not.
    if (request.thumbnailSize > 0 && std::max(parsed.width, parsed.height) > request.thumbnailSize)
        return fail(failure, "a thumbnail larger than asked for " + sidesOf(parsed));
    shape = std::move(parsed);
    return true;
}

std::vector<std::uint8_t> encodeStreamReply(bool ok, const ImageShape& shape, const std::string& failure)
{
    return encodeShapeReply(ReplyKind::stream, ok, shape, failure);
}

bool parseStreamReply(const std::uint8_t* bytes, std::size_t size, const Request& request,
                      const imageio::Properties& header, ImageShape& shape, bool& opened, std::string& failure)
{
    ImageShape parsed;
    if (!parseShapeReply(bytes, size, ReplyKind::stream, request, parsed, opened, failure))
        return false;
    if (!opened)
        return true;
    // Each side is held to the header's on its own: 1000 x 750 passes for a photo of 4000 x 3000,
    // while 4001 x 10 is refused despite its few pixels.
    if (parsed.width > header.width || parsed.height > header.height)
        return fail(failure, "rows larger than its header's " + sidesOf(parsed));
    shape = std::move(parsed);
    return true;
}

std::vector<std::uint8_t> encodeWrittenReply(bool ok, const std::string& failure)
{
    return replyHeader(ReplyKind::written, ok, failure).bytes();
}

bool parseWrittenReply(const std::uint8_t* bytes, std::size_t size, bool& written, std::string& failure)
{
    MessageReader reader(bytes, size);
    if (!readHeader(reader, ReplyKind::written, written, failure))
        return false;
    // This groups as (!written || atEnd()). readHeader() has already checked that a failure ends
    // after its reason, so only a success is checked for extra bytes here.
    return !written || reader.atEnd() ? true : fail(failure, "bytes past its end");
}

std::vector<std::uint8_t> encodeRowsReply(const RowsReady& ready)
{
    // Rows have no failed form: what is wrong with the file travels as the warning, and
    // parseRowsReply() refuses a reply whose flag is clear.
    MessageWriter writer = replyHeader(ReplyKind::rows, true, "");
    writer.put(ready.slab);
    writer.put(ready.rows);
    writer.put(ready.rowsFromFile);
    writer.putString(ready.warning.substr(0, maxReasonBytes));
    return writer.bytes();
}

bool parseRowsReply(const std::uint8_t* bytes, std::size_t size, const RowsReady& expected, std::uint64_t delivered,
                    RowsReady& ready, std::string& failure)
{
    MessageReader reader(bytes, size);
    bool ok = false;
    if (!readHeader(reader, ReplyKind::rows, ok, failure))
        return false;
    if (!ok)
        return fail(failure, "rows that failed");
    RowsReady parsed;
    if (!reader.get(parsed.slab) || !reader.get(parsed.rows) || !reader.get(parsed.rowsFromFile) ||
        !reader.getString(parsed.warning, maxReasonBytes) || !reader.atEnd())
        return fail(failure, "rows described in part");
    if (parsed.slab != expected.slab)
        return fail(failure, "rows in a slab out of turn");
    // From here on parsed.rows is the program's own number, so a huge claim cannot make the sum in
    // the next check wrap round.
    if (parsed.rows != expected.rows)
        return fail(failure, std::to_string(parsed.rows) + " rows where the slab takes " +
                                 std::to_string(expected.rows));
    // The count covers the whole stream so far and may not fall. With 200 counted before, 256 rows
    // delivered and 64 in this slab, anything from 200 to 320 passes.
    if (parsed.rowsFromFile < expected.rowsFromFile || parsed.rowsFromFile > delivered + parsed.rows)
        return fail(failure, "a count of the file's rows past the rows given");
    ready = std::move(parsed);
    return true;
}

std::vector<std::uint8_t> encodeEndedReply()
{
    return replyHeader(ReplyKind::ended, true, "").bytes();
}

bool parseEndedReply(const std::uint8_t* bytes, std::size_t size, std::string& failure)
{
    MessageReader reader(bytes, size);
    bool ok = false;
    if (!readHeader(reader, ReplyKind::ended, ok, failure))
        return false;
    // A failed end is refused as well, so failure then holds the refusal in place of the decoder's
    // reason.
    return ok && reader.atEnd() ? true : fail(failure, "an end that is not one");
}

}
