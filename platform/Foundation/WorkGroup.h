#pragma once
// Jobs that belong together, run on a queue's workers, and a wait for all of
// them. The thread that waits runs the jobs no worker has started yet, so a
// group waited on from a worker of the same queue, or from a queue whose
// workers are all busy, still finishes.
//
// Going, a group waits for its jobs.

#include "Foundation/WorkQueue.h"

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

class WorkGroup {
public:
    explicit WorkGroup(WorkQueue& queue = WorkQueue::shared());
    ~WorkGroup();
    WorkGroup(const WorkGroup&) = delete;
    WorkGroup& operator=(const WorkGroup&) = delete;

    // The thread that made the group, only.
    void run(std::function<void()> job);
    void wait();
    // Until no more than `unfinished` of its jobs are left to finish, running
    // those no worker has started yet.
    void waitUntilAtMost(std::size_t unfinished);

private:
    struct Jobs {
        std::mutex mutex;
        std::condition_variable finished;
        std::deque<std::function<void()>> waiting;
        std::size_t unfinished = 0;

        // Runs one waiting job; false when none was left.
        bool runOne();
    };

    WorkQueue& queue_;
    std::shared_ptr<Jobs> jobs_;
};
