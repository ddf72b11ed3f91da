#pragma once
// Platform-only: the decoder processes of a program, kept ready. A thread
// that decodes takes one for its photo and gives it back when done: one
// decoder a thread that decodes at once, started when first needed and kept
// for the next photo. A decoder that failed is ended and another started in
// its place. The photos whose decoder failed are remembered, and not tried
// again while the pool lasts (a run).
//
// Thread safety: any thread.

#include "Sandbox/DecoderProcess.h"
#include "Sandbox/DecoderProtocol.h"

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <tuple>
#include <vector>

namespace sandbox {

struct PoolOptions {
    // Where the decoder is; empty: beside the running program (decoderExecutable).
    std::string executable;
    // Test-only: the decoder of every photo, or of those whose file is named
    // faultName, fails this way on purpose (DecoderProtocol.h).
    Fault fault = Fault::none;
    std::string faultName;
    // The time a decode may take: this, and more for each megapixel.
    std::chrono::milliseconds timeBase{5000};
    std::chrono::milliseconds timePerMegapixel{500};
};

// Which photo, and which version of it: a file rewritten is a photo anew.
struct PhotoIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    std::int64_t modifiedSeconds = 0;
    long modifiedNanoseconds = 0;
    static PhotoIdentity of(const struct stat& status);
    bool operator<(const PhotoIdentity& other) const;
};

class DecoderPool {
public:
    explicit DecoderPool(PoolOptions options = {});
    ~DecoderPool();
    DecoderPool(const DecoderPool&) = delete;
    DecoderPool& operator=(const DecoderPool&) = delete;

    // The program's pool. Test-only: PELORIN_TEST_DECODER_FAULT=KIND[:NAME]
    // (KIND as faultNamed takes it) makes the decoder of every photo, or of
    // the photos whose file is named NAME, fail that way.
    static DecoderPool& shared();

    // Starts decoders until `count` are ready or at work, so that the
    // workers about to decode find theirs started (any thread; the start
    // itself is quick, and the decoders load their libraries meanwhile).
    void prepare(std::size_t count);

    // A decoder of its own for the calling thread; none with the reason.
    std::unique_ptr<DecoderProcess> take(std::string& failure);
    // Back for the next photo, once it did what it was asked.
    void giveBack(std::unique_ptr<DecoderProcess> decoder);
    // It failed: it is ended, and another is started in its place.
    void replace(std::unique_ptr<DecoderProcess> decoder);

    // The fault a photo of this name is to be decoded with (Fault::none but in tests).
    Fault faultFor(const std::string& name) const;

    // The reason a photo's decoder failed before, if it did.
    bool failedBefore(const PhotoIdentity& photo, std::string& reason) const;
    void noteFailure(const PhotoIdentity& photo, const std::string& reason);

    const PoolOptions& options() const { return options_; }
    // How many decoders are kept ready now.
    std::size_t readyCount() const;

private:
    std::unique_ptr<DecoderProcess> startOne(std::string& failure) const;

    PoolOptions options_;
    mutable std::mutex mutex_;
    std::vector<std::unique_ptr<DecoderProcess>> ready_;
    std::size_t atWork_ = 0;   // taken, not yet back
    std::map<PhotoIdentity, std::string> failed_;
};

// The decoder beside the running program (/proc/self/exe's folder), as
// installed; in the build folder, a program one or two folders further
// down (a test, a benchmark, a fuzz target) finds it as far up. Empty when
// there is none.
std::string decoderExecutable();

// The most memory a decoder may take, whatever it decodes.
std::uint64_t decoderMemoryCap();

}
