#include "Foundation/WorkQueue.h"

#include <algorithm>
#include <cstdint>
#include <sched.h>

unsigned WorkQueue::defaultThreadCount()
{
    return std::min(coreCount(), 8u);
}

unsigned WorkQueue::coreCount()
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    // Counts the cores the process is allowed, which may be fewer than the machine has.
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) > 0)
        return static_cast<unsigned>(CPU_COUNT(&allowed));
    return std::max(std::thread::hardware_concurrency(), 1u);
}

WorkQueue& WorkQueue::shared()
{
    // Never destroyed: its workers may still run jobs while the process ends.
    static WorkQueue* pool = new WorkQueue(coreCount());
    return *pool;
}

WorkQueue::WorkQueue(unsigned threads)
{
    // Room made up front for the bursts of jobs a drawing submits (its bands,
    // a few for each worker): how many wait at once depends on how fast the
    // workers take them, and a queue that grew for one burst would keep the
    // memory.
    std::vector<Entry> room;
    room.reserve(roomForJobs);
    waiting_ = decltype(waiting_)(Later{}, std::move(room));
    threads = std::max(threads, 1u);
    threads_.reserve(threads);
    for (unsigned i = 0; i < threads; ++i)
        threads_.emplace_back([this] { work(); });
}

WorkQueue::~WorkQueue()
{
    {
        std::lock_guard lock(mutex_);
        closing_ = true;
        // Jobs not yet started are dropped here; joining below waits for the running ones.
        waiting_ = {};
    }
    available_.notify_all();
    for (std::thread& thread : threads_)
        thread.join();
}

void WorkQueue::submit(std::function<void()> job, std::int64_t priority)
{
    {
        std::lock_guard lock(mutex_);
        // The growing number keeps equal priorities in order of submission.
        waiting_.push(Entry{priority, submitted_++, std::move(job)});
    }
    available_.notify_one();
}

void WorkQueue::work()
{
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(mutex_);
            available_.wait(lock, [this] { return closing_ || !waiting_.empty(); });
            // Checked before taking a job, so closing wins over waiting work.
            if (closing_)
                return;
            // The queue's top is const: moving the job out leaves an entry
            // that is popped at once.
            job = std::move(const_cast<Entry&>(waiting_.top()).job);
            waiting_.pop();
        }
        job();
    }
}
