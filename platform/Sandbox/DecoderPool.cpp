/*
 * Hands decoder processes to threads and takes them back, starting one whenever none is ready. A
 * caller ends each successful take with either giveBack or replace; both lower atWork_, which
 * together with the ready list tells prepare how many more to start. One mutex guards the list,
 * the count and the remembered failures, while the options stay fixed after construction and are
 * read without it.
 */
#include "Sandbox/DecoderPool.h"

#include "Foundation/NSBundle.h"
#include "ImageIO/PhotoBytes.h"

#include <cstdint>
#include <cstdlib>
#include <unistd.h>

namespace sandbox {

namespace {

constexpr const char* decoderName = "pelorin-decoder";

bool isExecutable(const std::string& path)
{
    return ::access(path.c_str(), X_OK) == 0;
}

}

std::string decoderExecutable()
{
    // The nearest one wins: for a program in /a/b/c the folders tried are /a/b/c, /a/b and /a.
    const std::string folder = NSBundle::mainBundle()->bundlePath();
    for (const std::string& path :
         {folder + "/" + decoderName, folder + "/../" + decoderName, folder + "/../../" + decoderName})
        if (isExecutable(path))
            return path;
    return {};
}

std::uint64_t decoderMemoryCap()
{
    // A request's own limit (SandboxedDecoding.cpp) for the largest photo.
    return (std::uint64_t{256} << 20) + 2 * imageio::maxFileSize + 12 * imageio::maxPixels;
}

PhotoIdentity PhotoIdentity::of(const struct stat& status)
{
    return {status.st_dev, status.st_ino, status.st_size, status.st_mtim.tv_sec, status.st_mtim.tv_nsec};
}

// Orders the keys of the failure map. Every field takes part, so a file whose size or time changed
// is a different key and gets a new try.
bool PhotoIdentity::operator<(const PhotoIdentity& other) const
{
    return std::tie(device, inode, size, modifiedSeconds, modifiedNanoseconds) <
           std::tie(other.device, other.inode, other.size, other.modifiedSeconds, other.modifiedNanoseconds);
}

DecoderPool::DecoderPool(PoolOptions options) : options_(std::move(options))
{
    if (options_.executable.empty())
        options_.executable = decoderExecutable();
}

DecoderPool::~DecoderPool() = default;

DecoderPool& DecoderPool::shared()
{
    // Never destroyed: a worker may still decode while the process ends.
    static DecoderPool* pool = [] {
        PoolOptions options;
        if (const char* asked = std::getenv("PELORIN_TEST_DECODER_FAULT")) {
            const std::string text = asked;
            const std::size_t colon = text.find(':');
            // The name counts only after a known kind and a colon; without a colon the whole text
            // is the kind and the fault applies to every photo.
            if (faultNamed(text.substr(0, colon), options.fault) && colon != std::string::npos)
                options.faultName = text.substr(colon + 1);
        }
        return new DecoderPool(options);
    }();
    return *pool;
}

std::unique_ptr<DecoderProcess> DecoderPool::startOne(std::string& failure) const
{
    if (options_.executable.empty()) {
        failure = std::string("no decoder (") + decoderName + ") beside the program";
        return nullptr;
    }
    return DecoderProcess::start(options_.executable, options_.fault != Fault::none, decoderMemoryCap(), failure);
}

void DecoderPool::prepare(std::size_t count)
{
    std::lock_guard lock(mutex_);
    std::string ignored;
    // With 1 ready and 2 at work, a count of 4 starts one more. The first failed start ends the
    // loop, and a later take() reports the reason.
    while (ready_.size() + atWork_ < count) {
        std::unique_ptr<DecoderProcess> decoder = startOne(ignored);
        if (!decoder)
            return;
        ready_.push_back(std::move(decoder));
    }
}

std::unique_ptr<DecoderProcess> DecoderPool::take(std::string& failure)
{
    {
        std::lock_guard lock(mutex_);
        // Counted before the start below, which runs unlocked so that other threads need not wait
        // for it; a prepare() meanwhile already sees this decoder.
        ++atWork_;
        if (!ready_.empty()) {
            std::unique_ptr<DecoderProcess> decoder = std::move(ready_.back());
            ready_.pop_back();
            return decoder;
        }
    }
    std::unique_ptr<DecoderProcess> decoder = startOne(failure);
    if (!decoder) {
        std::lock_guard lock(mutex_);
        // The start failed, so the count is taken back: the caller has nothing to return.
        --atWork_;
    }
    return decoder;
}

void DecoderPool::giveBack(std::unique_ptr<DecoderProcess> decoder)
{
    std::lock_guard lock(mutex_);
    --atWork_;
    ready_.push_back(std::move(decoder));
}

void DecoderPool::replace(std::unique_ptr<DecoderProcess> decoder)
{
    // Ended before the new one starts, so the two do not hold memory at once.
    decoder.reset();
    std::string ignored;
    std::unique_ptr<DecoderProcess> fresh = startOne(ignored);
    std::lock_guard lock(mutex_);
    // Lowered even when no new decoder started; the pool is then one smaller, and a later take()
    // tries again.
    --atWork_;
    if (fresh)
        ready_.push_back(std::move(fresh));
}

Fault DecoderPool::faultFor(const std::string& name) const
{
    if (options_.fault == Fault::none || options_.faultName.empty())
        return options_.fault;
    const std::size_t slash = name.rfind('/');
    // Only the part after the last slash is compared: "album/a.jpg" matches "a.jpg".
    return name.substr(slash == std::string::npos ? 0 : slash + 1) == options_.faultName ? options_.fault
                                                                                         : Fault::none;
}

bool DecoderPool::failedBefore(const PhotoIdentity& photo, std::string& reason) const
{
    std::lock_guard lock(mutex_);
    const auto found = failed_.find(photo);
    if (found == failed_.end())
        return false;
    reason = found->second;
    return true;
}

void DecoderPool::noteFailure(const PhotoIdentity& photo, const std::string& reason)
{
    std::lock_guard lock(mutex_);
    // emplace leaves an existing entry alone, so the first reason noted for a photo stays.
    failed_.emplace(photo, reason);
}

std::size_t DecoderPool::readyCount() const
{
    std::lock_guard lock(mutex_);
    return ready_.size();
}

}
