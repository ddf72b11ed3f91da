// pelorin-decoder: decodes the photos its program hands it, confined (see
// Confinement.h), one request at a time over the socket pair it was started
// with (descriptor 3; DecoderProtocol.h). It is started by the program,
// never by a user: its one option, --allow-test-faults, lets requests make
// it fail on purpose, for tests, which is harmless (it only ends the
// decoder itself).

#include "Foundation/FileDescriptor.h"
#include "Foundation/Report.h"
#include "Foundation/WorkQueue.h"
#include "ImageIO/ColorProfile.h"
#include "ImageIO/Libheif.h"
#include "ImageIO/Libjxl.h"
#include "ImageIO/PhotoDecoding.h"
#include "Sandbox/DecoderExit.h"
#include "Sandbox/DecoderProtocol.h"
#include "Sandbox/SharedMemory.h"
#include "Sandbox/decoder/Confinement.h"
#include "Sandbox/decoder/DecoderChannel.h"
#include "Sandbox/decoder/StreamedRows.h"
#include "Sandbox/decoder/TestFaults.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <malloc.h>
#include <linux/close_range.h>
#include <new>
#include <ctime>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

using namespace sandbox;

namespace {

// Rows of the canvas into the shared memory the program gave for them.
bool writePixels(const imageio::Canvas& canvas, int memory, std::string& failure)
{
    const std::size_t size = canvas.bytesPerRow() * canvas.height();
    struct stat status {};
    if (::fstat(memory, &status) != 0 || static_cast<std::uint64_t>(status.st_size) != size) {
        failure = "the memory given for the pixels is not their size";
        return false;
    }
    return writeInto(memory, canvas.row(0), size, failure);
}

void streamRows(const Request& request, int photo)
{
    imageio::Request asked;
    asked.maxPixels = request.maxPixels;
    imageio::PhotoBytes bytes(photo);
    std::string failure;
    std::unique_ptr<imageio::RowStream> rows = imageio::streamPhotoRows(
        bytes, asked, static_cast<std::size_t>(request.destinationWidth),
        static_cast<std::size_t>(request.destinationHeight), failure);
    ImageShape shape;
    if (rows) {
        shape.width = rows->width();
        shape.height = rows->height();
    }
    sendReply(encodeStreamReply(rows != nullptr, shape, failure));
    if (rows && !serveRows(*rows))
        endDecoder(decoderProtocolFault);
}

void decode(const Request& request, int photo, bool faultsAllowed)
{
    imageio::Request asked;
    asked.maxPixels = request.maxPixels;
    asked.thumbnailSize = static_cast<std::size_t>(request.thumbnailSize);
    imageio::PhotoBytes bytes(photo);
    std::string failure;
    if (request.kind == RequestKind::properties) {
        imageio::Properties properties;
        const bool ok = imageio::readPhotoProperties(bytes, asked, properties, failure);
        sendReply(encodePropertiesReply(ok, properties, failure));
        return;
    }
    if (faultsAllowed)
        commitFault(request.fault);
    if (request.kind == RequestKind::stream) {
        streamRows(request, photo);
        return;
    }
    imageio::Decoded decoded;
    const bool ok = imageio::decodePhoto(bytes, asked, request.embeddedThumbnail, decoded, failure);
    ImageShape shape;
    if (ok) {
        shape.width = decoded.canvas.width();
        shape.height = decoded.canvas.height();
        shape.opaque = decoded.canvas.opaque;
        shape.warning = decoded.warning;
    }
    sendReply(encodeImageReply(ok, shape, failure));
    if (!ok)
        return;
    FileDescriptor memory;
    const Request pixels = nextRequest(&memory);
    if (pixels.kind != RequestKind::pixels)
        endDecoder(decoderProtocolFault);
    const bool written = writePixels(decoded.canvas, memory.get(), failure);
    sendReply(encodeWrittenReply(written, failure));
}

// What would be opened lazily, opened now: libheif and its plugins, libjxl
// and its threads' runner, the colour module, the platform's workers, and
// the time zone (Little CMS dates the profiles it makes in local time).
void loadLibraries()
{
    ::tzset();
    // glibc counts the cores (from /sys) the first time a thread wants an
    // arena of its own; with the limit given now, at its default of eight
    // arenas a core, it never looks.
    ::mallopt(M_ARENA_MAX, static_cast<int>(8 * WorkQueue::coreCount()));
    std::string ignored;
    imageio::libheif(ignored);
    imageio::libjxl(ignored);
    imageio::libjxlThreads();
    imageio::loadColourModule(ignored);
    WorkQueue::shared();
}

}

// In a build with AddressSanitizer, a crash is left to the kernel, as in
// any other build: the sanitizer's report of it would open files, which the
// filter forbids. (Its reports of the codecs' faults come from the fuzz
// targets, which decode in their own process.)
extern "C" const char* __asan_default_options()
{
    return "handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0";
}

int main(int argc, char** argv)
{
    const bool faultsAllowed = argc == 2 && std::strcmp(argv[1], "--allow-test-faults") == 0;
    // Only the socket, and the standard three, which lead nowhere.
    ::syscall(SYS_close_range, decoderSocket + 1, ~0U, 0);
    const int nowhere = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (nowhere >= 0) {
        ::dup2(nowhere, STDIN_FILENO);
        ::dup2(nowhere, STDOUT_FILENO);
        ::close(nowhere);
    }
    std::string failure;
    if (!leaveHost(failure)) {
        foundation::reportError(failure);
        endDecoder(decoderCannotConfine);
    }
    loadLibraries();
    if (!loadSystemCallFilter(failure)) {
        foundation::reportError(failure);
        endDecoder(decoderCannotConfine);
    }
    std::set_new_handler([] { endDecoder(decoderOutOfMemory); });
    for (;;) {
        FileDescriptor photo;
        const Request request = nextRequest(&photo);
        if (request.kind != RequestKind::properties && request.kind != RequestKind::decode &&
            request.kind != RequestKind::stream)
            endDecoder(decoderProtocolFault);
        decode(request, photo.get(), faultsAllowed);
    }
}
