#pragma once
// The one protocol between the program and its decoder processes, over a
// socket pair of sequenced packets: each message one packet, each request
// answered by one reply.
//
//   program                                decoder
//   Request{properties} + photo's fd  -->
//                                     <--  PropertiesReply
//   Request{decode} + photo's fd      -->  decodes into its own memory
//                                     <--  ImageReply (sides, alpha)
//   Request{pixels} + memfd           -->  (sized by the program from the
//                                           reply, once checked)
//                                     <--  WrittenReply
//
// The program then maps the memfd and uses it as the image's pixels.
//
// Rows streamed for a drawing go through a ring of slabs, each a band of
// rows, in one memfd: the decoder fills the slabs in turn, as far ahead as
// there are free ones, while the program draws from those filled.
//
//   Request{stream} + photo's fd      -->
//                                     <--  StreamReply (the stream's sides)
//   Request{ring} + memfd             -->  fills slab 0, 1, ... in turn
//                                     <--  RowsReply (slab, rows) a slab
//   Request{freed, slab}              -->  (the program drew its rows)
//   ...
//   Request{end}                      -->  (whenever the program is done)
//                                     <--  EndedReply
//
// Everything a decoder sends back is untrusted (a decoder taken over by a
// hostile file may say anything): the parse functions check every size,
// count and offset against the request before any of it is used.

#include "ImageIO/CGImageSource.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace sandbox {

// Test-only: a decoder started with faults allowed fails the request in the
// way asked, so that tests can see what the program makes of it.
enum class Fault : std::uint32_t { none, crash, forbiddenCall, memory, hang };
// "crash", "forbidden-call", "memory", "hang"; false for another name.
bool faultNamed(const std::string& name, Fault& fault);

enum class RequestKind : std::uint32_t { properties = 1, decode = 2, pixels = 3, stream = 4, ring = 5, freed = 6, end = 7 };

struct Request {
    RequestKind kind = RequestKind::properties;
    std::uint64_t maxPixels = imageio::maxPixels;
    // decode: 0 for the whole image, or a thumbnail's long side.
    std::uint64_t thumbnailSize = 0;
    // decode: a thumbnail stored beside the image may be taken (a file's).
    bool embeddedThumbnail = false;
    Fault fault = Fault::none;
    // stream: the sides of the destination drawn into.
    std::uint64_t destinationWidth = 0;
    std::uint64_t destinationHeight = 0;
    // ring: its slabs, and the rows each holds; freed: the slab drawn from.
    std::uint32_t slabCount = 0;
    std::uint32_t slabRows = 0;
    std::uint32_t slab = 0;
};

std::vector<std::uint8_t> encodeRequest(const Request& request);
bool parseRequest(const std::uint8_t* bytes, std::size_t size, Request& request);

// The largest reply: a header's text chunks beyond it are left out.
constexpr std::size_t maxReplyBytes = 64 << 10;
// The longest failure or warning a decoder may give.
constexpr std::size_t maxReasonBytes = 2000;

std::vector<std::uint8_t> encodePropertiesReply(bool ok, const imageio::Properties& properties,
                                                const std::string& failure);
// The sides of an image decoded and ready to be written.
struct ImageShape {
    std::size_t width = 0;
    std::size_t height = 0;
    bool opaque = true;
    std::string warning;
};
std::vector<std::uint8_t> encodeImageReply(bool ok, const ImageShape& shape, const std::string& failure);
std::vector<std::uint8_t> encodeWrittenReply(bool ok, const std::string& failure);
// The sides of a stream's rows.
std::vector<std::uint8_t> encodeStreamReply(bool ok, const ImageShape& shape, const std::string& failure);
// Rows of the stream in a slab of the ring; the rows of all so far that
// the file held, and what it found wrong with the file so far.
struct RowsReady {
    std::uint32_t slab = 0;
    std::uint64_t rows = 0;
    std::uint64_t rowsFromFile = 0;
    std::string warning;
};
std::vector<std::uint8_t> encodeRowsReply(const RowsReady& ready);
std::vector<std::uint8_t> encodeEndedReply();

// Each parse is false with the reason when the reply is not one the request
// allows (the decoder misbehaved), and true otherwise, with `decoded` false
// and the decoder's own reason in `failure` when it could not decode.
bool parsePropertiesReply(const std::uint8_t* bytes, std::size_t size, const Request& request,
                          imageio::Properties& properties, bool& decoded, std::string& failure);
// `header`: the properties the same decoder reported for the photo, already
// checked: a whole image has exactly its sides; a thumbnail (which may be
// the one a camera stored beside the photo) fits the thumbnail's size.
bool parseImageReply(const std::uint8_t* bytes, std::size_t size, const Request& request,
                     const imageio::Properties& header, ImageShape& shape, bool& decoded, std::string& failure);
bool parseWrittenReply(const std::uint8_t* bytes, std::size_t size, bool& written, std::string& failure);
// A stream's rows are at most the header's sides, reduced or not.
bool parseStreamReply(const std::uint8_t* bytes, std::size_t size, const Request& request,
                      const imageio::Properties& header, ImageShape& shape, bool& opened, std::string& failure);
// `expected`: the slab and the rows the ring's next slab must hold, and
// the rows the file held so far, which it can only keep or add to, up to
// the rows delivered (`delivered` before these).
bool parseRowsReply(const std::uint8_t* bytes, std::size_t size, const RowsReady& expected, std::uint64_t delivered,
                    RowsReady& ready, std::string& failure);
bool parseEndedReply(const std::uint8_t* bytes, std::size_t size, std::string& failure);

}
