/*
 * Puts the requests for one photo to a decoder taken from a pool. begin() must succeed first: it
 * sets the identity and file size and takes the decoder that the other calls use. ask() sets the
 * memory limit, sends and waits, and a broken exchange ends in fault(), which sets failed_. The
 * destructor goes by that flag when it hands the decoder back or has it replaced.
 */
#include "Sandbox/DecoderSession.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

namespace sandbox {

namespace {

// What a decoder holds before it decodes anything: its libraries, and the
// stacks and heaps of its threads (about 125 MiB of data on a machine of
// fifteen cores), with room to spare.
constexpr std::uint64_t baseMemory = std::uint64_t{256} << 20;

// Must match, word for word, what DecoderProcess::endingReason() returns for a timeout, since
// hear() compares the two.
constexpr const char* tookTooLong = "the decoder took too long";

}

DecoderSession::~DecoderSession()
{
    if (decoder_ && failed_)
        pool_.replace(std::move(decoder_));
    else if (decoder_)
        pool_.giveBack(std::move(decoder_));
}

bool DecoderSession::begin(std::string& failure)
{
    struct stat status {};
    if (::fstat(photo_.descriptor, &status) != 0) {
        failure = std::strerror(errno);
        return false;
    }
    identity_ = PhotoIdentity::of(status);
    fileSize_ = static_cast<std::uint64_t>(status.st_size);
    std::string before;
    // Only a file's failures are remembered, so only a file can be turned away before a decoder is
    // taken.
    if (photo_.isFile && pool_.failedBefore(identity_, before)) {
        failure = before + "; not tried again";
        return false;
    }
    decoder_ = pool_.take(failure);
    return decoder_ != nullptr;
}

Clock::time_point DecoderSession::deadlineFor(std::uint64_t pixels) const
{
    // Whole megapixels count: 12,500,000 pixels add twelve shares to the base time, and 999,999
    // add none.
    return Clock::now() + pool_.options().timeBase +
           pool_.options().timePerMegapixel * static_cast<long long>(pixels / 1000000);
}

// For a 10 MiB file and 12 million pixels the limit comes to 256 + 20 + about 137 MiB, unless the
// decoder's cap is lower.
bool DecoderSession::ask(const Request& request, int descriptor, std::uint64_t pixels,
                         std::vector<std::uint8_t>& reply, std::string& failure)
{
    // Before the request: the decoder works within it from its first byte.
    decoder_->limitMemory(baseMemory + 2 * fileSize_ + 12 * pixels);
    return tell(request, descriptor, failure) && hear(pixels, reply, failure);
}

bool DecoderSession::tell(const Request& request, int descriptor, std::string& failure)
{
    return decoder_->send(encodeRequest(request), descriptor, failure) || fault(failure);
}

bool DecoderSession::hear(std::uint64_t pixels, std::vector<std::uint8_t>& reply, std::string& failure)
{
    const Clock::time_point start = Clock::now();
    const Clock::time_point until = deadlineFor(pixels);
    if (decoder_->receive(reply, until, failure))
        return true;
    if (failure == tookTooLong) {
        // The time allowed, not the time spent. It joins the reason before fault() records it.
        const double seconds = std::chrono::duration<double>(until - start).count();
        char bound[32];
        std::snprintf(bound, sizeof bound, " (over %.2f s)", seconds);
        failure += bound;
    }
    return fault(failure);
}

bool DecoderSession::readHeader(std::uint64_t maxPixels, imageio::Properties& properties, std::string& failure)
{
    const Request asked = request(RequestKind::properties, maxPixels);
    std::vector<std::uint8_t> reply;
    if (!ask(asked, photo_.descriptor, 0, reply, failure))
        return false;
    bool decoded = false;
    if (!parsePropertiesReply(reply.data(), reply.size(), asked, properties, decoded, failure))
        return fault(failure);
    // A decoder that properly reports a failure is not at fault, so neither it nor the photo is
    // marked.
    return decoded;
}

bool DecoderSession::fault(const std::string& reason)
{
    // The result is always false, so callers can return it directly.
    failed_ = true;
    if (photo_.isFile)
        pool_.noteFailure(identity_, reason);
    return false;
}

Request DecoderSession::request(RequestKind kind, std::uint64_t maxPixels) const
{
    Request request;
    request.kind = kind;
    request.maxPixels = maxPixels;
    // Only these two kinds carry a test fault; a properties request goes out without one.
    const bool decodes = kind == RequestKind::decode || kind == RequestKind::stream;
    request.fault = decodes ? pool_.faultFor(photo_.name) : Fault::none;
    request.embeddedThumbnail = photo_.isFile;
    return request;
}

}
