#pragma once
// Worker threads of the platform's own, that run jobs off the main thread: a
// queue has one thread a core, at most eight, unless it asks for another
// count. Results go back to the main thread through NSRunLoop::performBlock.
// One pool is shared by the whole platform, with a thread for every core the
// process may run on: drawing splits its work over it while the thread that
// drew waits. Parts that need workers of their own, to be dropped with them,
// make their own queue.
//
// Jobs of a higher priority start first; among equal priorities the one
// submitted first. Going, the queue drops the jobs that have not started and
// waits for those that have.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <queue>
#include <thread>
#include <vector>

class WorkQueue {
public:
    explicit WorkQueue(unsigned threads = defaultThreadCount());
    ~WorkQueue();
    WorkQueue(const WorkQueue&) = delete;
    WorkQueue& operator=(const WorkQueue&) = delete;

    // Any thread.
    void submit(std::function<void()> job, std::int64_t priority = 0);

    static unsigned defaultThreadCount();
    // The cores the process may run on.
    static unsigned coreCount();
    unsigned threadCount() const { return static_cast<unsigned>(threads_.size()); }
    // The platform's pool, made at its first use.
    static WorkQueue& shared();

    // Work someone is waiting for as it runs (the bands of a drawing).
    static constexpr std::int64_t urgent = INT64_MAX;

private:
    struct Entry {
        std::int64_t priority;
        std::uint64_t order;
        std::function<void()> job;
    };
    struct Later {
        bool operator()(const Entry& a, const Entry& b) const
        {
            return a.priority != b.priority ? a.priority < b.priority : a.order > b.order;
        }
    };

    void work();

    static constexpr std::size_t roomForJobs = 256;

    std::mutex mutex_;
    std::condition_variable available_;
    std::priority_queue<Entry, std::vector<Entry>, Later> waiting_;
    std::uint64_t submitted_ = 0;
    bool closing_ = false;
    std::vector<std::thread> threads_;
};
