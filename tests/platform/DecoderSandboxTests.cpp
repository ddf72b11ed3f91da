// Photos decoded in decoder processes: what a decoder may and may not do,
// what the program makes of a decoder that fails, and of replies that no
// honest decoder would send.

#include "ImageEncoders.h"
#include "ImageTestSupport.h"
#include "ScratchFolder.h"

#include "Foundation/NSData.h"
#include "ImageIO/PhotoDecoding.h"
#include "Sandbox/DecoderProtocol.h"
#include "Sandbox/SandboxedDecoding.h"
#include "Sandbox/SandboxedRowStream.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

using namespace sandbox;
using namespace std::chrono_literals;

namespace {

// Encodes four flat colours, one to a quadrant, so a decode with misplaced rows or swapped
// channels would show. The default 48 x 32 is smaller than the 128 thumbnails asked for below, and
// one test counts on that width coming back.
Bytes testPhoto(std::size_t width = 48, std::size_t height = 32)
{
    return encodeJPEG(width, height, quadrantPixels(width, height, {{200, 30, 40, 255}, {30, 200, 40, 255}, {30, 40, 200, 255}, {220, 220, 20, 255}}, 3));
}

// A photo on disk together with an open descriptor to it. photo() hands over the bare descriptor
// number, so the OpenedPhoto has to outlive each use of what photo() returns.
struct OpenedPhoto {
    // Members are initialised in the order they are declared: file has to stay before descriptor,
    // which opens the path that file has just written.
    explicit OpenedPhoto(const Bytes& bytes) : file(bytes), descriptor(::open(file.path().c_str(), O_RDONLY | O_CLOEXEC)) {}
    PhotoToDecode photo() const { return {descriptor.get(), true, file.path()}; }
    TemporaryFile file;
    FileDescriptor descriptor;
};

std::string writeFile(const ScratchFolder& folder, const std::string& name, const Bytes& bytes)
{
    const std::string path = folder / name;
    // The stream is a temporary, so it is flushed and closed at the end of this statement, and
    // callers can open the path as soon as they have it.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
}

// The line of /proc/PID/status that starts with `key`, without it.
std::string statusOf(pid_t pid, const std::string& key)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    // The colon is part of the match, so "Seccomp" does not also find "Seccomp_filters:". What
    // follows the colon is returned untrimmed: "Seccomp:\t2" gives "\t2", which is why the
    // expected values below begin with a tab. The result is empty if the process is gone or has no
    // such line.
    for (std::string line; std::getline(status, line);)
        if (line.rfind(key + ":", 0) == 0)
            return line.substr(key.size() + 1);
    return {};
}

// The mapping of /proc/self/maps that holds the address.
std::string mappingOf(const void* address)
{
    std::ifstream maps("/proc/self/maps");
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    for (std::string line; std::getline(maps, line);) {
        std::uintptr_t from = 0, to = 0;
        char dash = 0;
        std::istringstream fields(line);
        // A line begins "from-to" in hexadecimal without a prefix; reading the first number stops
        // at the dash, which then goes into its own char. The end address is exclusive, hence at <
        // to in the test that follows.
        fields >> std::hex >> from >> dash >> to;
        if (from <= at && at < to)
            return line;
    }
    return {};
}

}

TEST(DecoderSandbox, ADecoderIsConfinedBeforeItReadsAPhoto)
{
    DecoderPool pool;
    OpenedPhoto opened(testPhoto());
    imageio::Properties properties;
    std::string failure;
    // Reading one photo first makes the pool put a decoder to work before one is taken from it and
    // its state is looked up in /proc.
    ASSERT_TRUE(readProperties(pool, opened.photo(), imageio::maxPixels, properties, failure)) << failure;
    std::unique_ptr<DecoderProcess> decoder = pool.take(failure);
    ASSERT_TRUE(decoder) << failure;
    // With this bit set no execve can gain privileges, and the kernel asks for it before an
    // unprivileged process may install a seccomp filter.
    EXPECT_EQ(statusOf(decoder->pid(), "NoNewPrivs"), "\t1");
    EXPECT_EQ(statusOf(decoder->pid(), "Seccomp"), "\t2");   // a filter
    // Root or not, the decoder has no capability here: none at all, or only
    // those of a user namespace of its own, which owns nothing of ours.
    std::error_code error;
    const auto namespaceOf = [&](const std::string& process) {
        return std::filesystem::read_symlink("/proc/" + process + "/ns/user", error).string();
    };
    const std::string ours = namespaceOf("self");
    const std::string its = namespaceOf(std::to_string(decoder->pid()));
    // The links name the user namespace, so equal text means the same one. Only then is an empty
    // capability set required; in a namespace of its own the decoder may show capabilities that
    // count for nothing outside it.
    if (!error && its == ours) {
        EXPECT_EQ(statusOf(decoder->pid(), "CapEff"), "\t0000000000000000");
    }
}

TEST(DecoderSandbox, APhotosBytesAndPixelsCrossInPlace)
{
    DecoderPool pool;
    const Bytes bytes = testPhoto();
    OpenedPhoto opened(bytes);
    std::string failure;
    // The 0 in the thumbnail's place asks for the whole image, which the comparison with the whole
    // decode below depends on.
    Ref<CGImage> image = decodeImage(pool, opened.photo(), imageio::maxPixels, 0, failure, nullptr);
    ASSERT_TRUE(image) << failure;
    // The image's pixels are the shared memory the decoder wrote, mapped here.
    EXPECT_NE(mappingOf(image->pixels()).find("/memfd:pelorin-pixels"), std::string::npos) << mappingOf(image->pixels());
    // The same bytes as decoding them here.
    imageio::PhotoBytes here(opened.descriptor.get());
    imageio::Decoded decoded;
    ASSERT_TRUE(imageio::decodePhoto(here, {}, true, decoded, failure)) << failure;
    ASSERT_EQ(CGImageGetWidth(image), decoded.canvas.width());
    ASSERT_EQ(CGImageGetHeight(image), decoded.canvas.height());
    // One memcmp covers all the rows, padding included, so both sides must lay them out without
    // gaps and with the same bytes per row. The sides are asserted equal first.
    EXPECT_EQ(std::memcmp(image->pixels(), decoded.canvas.row(0), decoded.canvas.bytesPerRow() * decoded.canvas.height()), 0);
    // An image's data, in memory, crosses as memory of its own.
    Ref<CGImage> fromData = CGImageSourceCreateWithData(NSData::dataWithBytes(bytes.data(), bytes.size()))->createImage(failure);
    ASSERT_TRUE(fromData) << failure;
    EXPECT_EQ(std::memcmp(fromData->pixels(), image->pixels(), decoded.canvas.bytesPerRow() * decoded.canvas.height()), 0);
}

TEST(DecoderSandbox, EachWayADecoderFailsCostsThatPhotoAlone)
{
    const struct {
        Fault fault;
        const char* reason;
        // The memory case gets 30 s so that it runs out of memory before it runs out of time; the
        // hang gets 300 ms, which keeps the test short and appears as 0.30 s in its reason.
        std::chrono::milliseconds timeBase = 5000ms;
    } cases[] = {
        {Fault::crash, "the decoder was killed by signal SIGSEGV (it crashed)"},
        // The kernel's answer: the filter, not a check of ours, ends it.
        {Fault::forbiddenCall, "the decoder was killed by signal SIGSYS (a forbidden system call)"},
        {Fault::memory, "the decoder ran out of its memory (", 30000ms},
        {Fault::hang, "the decoder took too long (over 0.30 s)", 300ms},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.reason);
        if (row.fault == Fault::memory && !decoderMemoryBounded)
            continue;
        PoolOptions options;
        options.fault = row.fault;
        // Both files hold the same bytes, so the name alone decides which one fails. It also means
        // the refusal to retry further down cannot go by content, or other.jpg would be refused as
        // well.
        options.faultName = "failing.jpg";
        options.timeBase = row.timeBase;
        // A pool for each row, made once its options are filled in, so no row starts with the
        // photos that failed in an earlier one.
        DecoderPool pool(options);
        ScratchFolder folder;
        const std::string failing = writeFile(folder, "failing.jpg", testPhoto());
        const std::string other = writeFile(folder, "other.jpg", testPhoto());
        FileDescriptor failingFile(::open(failing.c_str(), O_RDONLY | O_CLOEXEC));
        FileDescriptor otherFile(::open(other.c_str(), O_RDONLY | O_CLOEXEC));
        std::string failure;
        EXPECT_FALSE(decodeImage(pool, {failingFile.get(), true, failing}, imageio::maxPixels, 128, failure, nullptr));
        // Compared as a prefix, since the memory reason is given only up to its opening bracket.
        EXPECT_EQ(failure.rfind(row.reason, 0), 0u) << failure;
        // A new decoder in its place, ready.
        EXPECT_EQ(pool.readyCount(), 1u);
        // The photo is not tried again; the next one decodes.
        std::string again;
        EXPECT_FALSE(decodeImage(pool, {failingFile.get(), true, failing}, imageio::maxPixels, 128, again, nullptr));
        // The second answer repeats the first reason in full, so the pool has to keep the reason
        // along with the photo it gave up on.
        EXPECT_EQ(again, failure + "; not tried again");
        std::string otherFailure;
        Ref<CGImage> image = decodeImage(pool, {otherFile.get(), true, other}, imageio::maxPixels, 128, otherFailure, nullptr);
        ASSERT_TRUE(image) << otherFailure;
        // Still 48 wide although 128 was allowed: a thumbnail is not enlarged.
        EXPECT_EQ(CGImageGetWidth(image), 48u);
    }
}

// A stream longer than its ring of slabs goes round it several times, read
// in pieces that straddle the slabs, and gives the rows of the whole decode.
TEST(DecoderSandbox, StreamedRowsGoRoundTheRingAsTheWholeDecode)
{
    DecoderPool pool;
    const std::size_t width = 2000, height = 1000;
    OpenedPhoto opened(encodePNG(width, height, quadrantPixels(width, height, {{200, 30, 40, 255}, {30, 200, 40, 255}, {30, 40, 200, 255}, {220, 220, 20, 255}}, 3), {}));
    std::string failure;
    Ref<CGImage> whole = decodeImage(pool, opened.photo(), imageio::maxPixels, 0, failure, nullptr);
    ASSERT_TRUE(whole) << failure;
    // Asked for at the photo's own size, so the rows come unreduced and can be compared byte for
    // byte.
    std::unique_ptr<imageio::RowStream> rows = streamRows(pool, opened.photo(), imageio::maxPixels, width, height, failure);
    ASSERT_TRUE(rows) << failure;
    ASSERT_EQ(rows->width(), width);
    ASSERT_EQ(rows->height(), height);
    std::vector<std::uint8_t> band(7 * width * 4);
    for (std::size_t y = 0; y < height; y += 7) {
        // 1000 is 142 times 7 and 6 over, so the last read, from row 994, takes 6 rows; asking for
        // 7 would pass the end.
        const std::size_t count = std::min<std::size_t>(7, height - y);
        rows->read(band.data(), width * 4, count);
        ASSERT_EQ(std::memcmp(band.data(), whole->row(y), count * width * 4), 0) << "rows from " << y;
    }
    EXPECT_EQ(rows->rowsFromFile(), height);
    EXPECT_EQ(rows->warning(), "");
    // The stream keeps its decoder until it is destroyed, so this has to come before the pool's
    // ready count is checked.
    rows.reset();
    // The decoder is back, and serves the next photo.
    EXPECT_EQ(pool.readyCount(), 1u);
    // A stream dropped after its first row ends as well.
    rows = streamRows(pool, opened.photo(), imageio::maxPixels, width, height, failure);
    ASSERT_TRUE(rows) << failure;
    rows->read(band.data(), width * 4, 1);
    // Dropped with 999 rows unread. The decode that follows shows that the pool can still serve
    // photos after a stream ended this early.
    rows.reset();
    EXPECT_TRUE(decodeImage(pool, opened.photo(), imageio::maxPixels, 64, failure, nullptr)) << failure;
}

// Replies no honest decoder sends, each refused before any of it is used.
TEST(DecoderReplies, ThoseThatPassWhatWasAskedForAreRefused)
{
    Request request;
    request.kind = RequestKind::decode;
    // The header's 40 x 20 makes 800 pixels, inside this limit, so a reply that agrees with the
    // header passes and each bad one can be wrong in a way of its own.
    request.maxPixels = 1000;
    imageio::Properties header;
    header.format = imageio::Format::png;
    header.width = 40;
    header.height = 20;
    const auto image = [](std::size_t width, std::size_t height) {
        ImageShape shape;
        shape.width = width;
        shape.height = height;
        return encodeImageReply(true, shape, "");
    };
    const auto properties = [](std::size_t width, std::size_t height, int orientation) {
        imageio::Properties reply;
        reply.format = imageio::Format::jpeg;
        reply.width = width;
        reply.height = height;
        reply.orientation = orientation;
        return encodePropertiesReply(true, reply, "");
    };
    std::vector<std::uint8_t> manyEntries = properties(10, 10, 1);
    const std::uint32_t count = 0x40000000;
    // With no text entries the reply ends in their count, so overwriting the last four bytes
    // claims 0x40000000 entries with nothing behind them.
    std::memcpy(manyEntries.data() + manyEntries.size() - 4, &count, 4);
    std::vector<std::uint8_t> trailing = image(40, 20);
    trailing.push_back(0);
    std::vector<std::uint8_t> longReason = encodeWrittenReply(false, "x");
    const std::uint32_t length = 0xFFFFFFF0;
    // The reason's length is the four bytes at offset 9; it now claims nearly 4 GiB for a reason
    // of one byte.
    std::memcpy(longReason.data() + 9, &length, 4);

    ImageShape shape;
    imageio::Properties parsed;
    bool ok = false;
    std::string failure;
    // The sound reply is accepted first, so the refusals below are not those of a parser that
    // refuses everything. The return value tells whether the reply is well formed, while ok
    // carries what the decoder reported. data() and size() come from two separate but equal
    // temporaries, both alive until the call returns.
    EXPECT_TRUE(parseImageReply(image(40, 20).data(), image(40, 20).size(), request, header, shape, ok, failure));
    EXPECT_TRUE(ok);
    // The parsers run while this table is being built and share their output variables, so only
    // their return values are kept. The numbers single out the rule meant: 40 x 21 is 840 pixels,
    // within the limit but not the header's sides; 1000 x 2 is 2000, past it; orientation 9 comes
    // with an acceptable 10 x 10, EXIF's orientations being 1 to 8.
    const struct {
        const char* what;
        bool refused;
    } cases[] = {
        {"sides past the pixels asked for", !parseImageReply(image(4000, 2000).data(), image(4000, 2000).size(), request, header, shape, ok, failure)},
        {"a whole image of other sides than its header's", !parseImageReply(image(40, 21).data(), image(40, 21).size(), request, header, shape, ok, failure)},
        {"no pixels", !parseImageReply(image(0, 20).data(), image(0, 20).size(), request, header, shape, ok, failure)},
        {"bytes past its end", !parseImageReply(trailing.data(), trailing.size(), request, header, shape, ok, failure)},
        {"a reply to another request", !parsePropertiesReply(image(40, 20).data(), image(40, 20).size(), request, parsed, ok, failure)},
        {"a header past the pixels asked for", !parsePropertiesReply(properties(1000, 2, 1).data(), properties(1000, 2, 1).size(), request, parsed, ok, failure)},
        {"an orientation that is none", !parsePropertiesReply(properties(10, 10, 9).data(), properties(10, 10, 9).size(), request, parsed, ok, failure)},
        {"more text entries than it holds", !parsePropertiesReply(manyEntries.data(), manyEntries.size(), request, parsed, ok, failure)},
        {"a reason longer than its reply", !parseWrittenReply(longReason.data(), longReason.size(), ok, failure)},
    };
    for (const auto& row : cases)
        EXPECT_TRUE(row.refused) << row.what;
    // From here the request is for a thumbnail, so the sides are held to 16 and no longer to the
    // header's. 17 x 8 is only 136 pixels, far below the pixel limit, yet one too wide; 16 x 8
    // just fits.
    request.thumbnailSize = 16;
    EXPECT_FALSE(parseImageReply(image(17, 8).data(), image(17, 8).size(), request, header, shape, ok, failure))
        << "a thumbnail larger than asked for";
    EXPECT_TRUE(parseImageReply(image(16, 8).data(), image(16, 8).size(), request, header, shape, ok, failure)) << failure;
}
