#pragma once
// Platform-only: one photo's work with one decoder of the pool. The decoder
// goes back to the pool when the work is done, or is replaced when it
// failed, and the photo with it is not tried again while the pool lasts.

#include "Sandbox/DecoderPool.h"
#include "Sandbox/SandboxedDecoding.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace sandbox {

class DecoderSession {
public:
    DecoderSession(DecoderPool& pool, PhotoToDecode photo) : pool_(pool), photo_(std::move(photo)) {}
    ~DecoderSession();
    DecoderSession(const DecoderSession&) = delete;
    DecoderSession& operator=(const DecoderSession&) = delete;

    // The decoder, once the photo is known to be one to try.
    bool begin(std::string& failure);

    // Each within the time a photo of `pixels` may take (0 while they are
    // not known), and a request (ask) within its memory; false with why the
    // decoder failed, which it then has (fault).
    bool ask(const Request& request, int descriptor, std::uint64_t pixels, std::vector<std::uint8_t>& reply,
             std::string& failure);
    bool tell(const Request& request, int descriptor, std::string& failure);
    bool hear(std::uint64_t pixels, std::vector<std::uint8_t>& reply, std::string& failure);

    // The photo's header, checked; false with the reason.
    bool readHeader(std::uint64_t maxPixels, imageio::Properties& properties, std::string& failure);

    // The decoder misbehaved or died: it goes, and so does the photo. False.
    bool fault(const std::string& reason);
    bool failed() const { return failed_; }

    // A request of this kind for the photo.
    Request request(RequestKind kind, std::uint64_t maxPixels) const;
    int photoDescriptor() const { return photo_.descriptor; }

private:
    // Until when a step for a photo of `pixels` may take.
    Clock::time_point deadlineFor(std::uint64_t pixels) const;

    DecoderPool& pool_;
    PhotoToDecode photo_;
    std::unique_ptr<DecoderProcess> decoder_;
    PhotoIdentity identity_;
    std::uint64_t fileSize_ = 0;
    bool failed_ = false;
};

}
