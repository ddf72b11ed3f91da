// An encoder that runs another on a thread of its own, so that the run loop
// only copies each frame. A few frame buffers go round between the two: when
// all are waiting to be encoded, the run loop waits for one, so the memory
// stays that of those few frames however long the recording. The encoder
// sees the same frames in the same order as it would on the run loop, so it
// writes the same bytes.

#include "recording/AnimationEncoder.h"
#include "recording/FrameCopy.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <pthread.h>
#include <thread>
#include <vector>

namespace recording {

namespace {

constexpr std::size_t frameBuffers = 3;

class BackgroundEncoder final : public AnimationEncoder {
public:
    explicit BackgroundEncoder(std::unique_ptr<AnimationEncoder> encoder)
        : encoder_(std::move(encoder)), buffers_(frameBuffers), thread_([this] { encodeFrames(); })
    {
        for (Buffer& buffer : buffers_)
            free_.push_back(&buffer);
    }

    ~BackgroundEncoder() override { stop(); }

    bool addFrame(const backend::ScreenImage& frame, Milliseconds start) override
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return !free_.empty() || failed_; });
        if (failed_)
            return fail(encoder_->failure());
        Buffer* buffer = free_.front();
        free_.pop_front();
        lock.unlock();

        buffer->frame.copy(frame);
        buffer->start = start;

        lock.lock();
        queued_.push_back(buffer);
        lock.unlock();
        changed_.notify_all();   // with the lock let go, so the thread need not wait for it
        return true;
    }

    bool finish(Milliseconds end) override
    {
        stop();
        if (failed_)
            return fail(encoder_->failure());
        return encoder_->finish(end) || fail(encoder_->failure());
    }

private:
    struct Buffer {
        FrameCopy frame;
        Milliseconds start = 0;
    };

    void encodeFrames()
    {
        pthread_setname_np(pthread_self(), "pelorin-record");   // for profilers and debuggers
        std::unique_lock lock(mutex_);
        for (;;) {
            changed_.wait(lock, [this] { return !queued_.empty() || stopping_; });
            if (queued_.empty())
                return;   // stopping, with every frame encoded
            Buffer* buffer = queued_.front();
            queued_.pop_front();
            const bool skip = failed_;
            lock.unlock();
            const bool added = skip || encoder_->takeFrame(buffer->frame, buffer->start);
            lock.lock();
            failed_ = failed_ || !added;
            free_.push_back(buffer);
            changed_.notify_all();
        }
    }

    // Waits for the frames queued so far to be encoded, and for the thread.
    void stop()
    {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        changed_.notify_all();
        if (thread_.joinable())
            thread_.join();
    }

    std::unique_ptr<AnimationEncoder> encoder_;
    std::vector<Buffer> buffers_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Buffer*> free_;
    std::deque<Buffer*> queued_;
    bool stopping_ = false;
    bool failed_ = false;   // the encoder failed: the frames after are dropped
    std::thread thread_;   // last: it starts once everything above is ready
};

}

std::unique_ptr<AnimationEncoder> encodeInBackground(std::unique_ptr<AnimationEncoder> encoder)
{
    return std::make_unique<BackgroundEncoder>(std::move(encoder));
}

}
