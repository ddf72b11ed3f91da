/*
 * Keeps a group's jobs in a list of its own and submits one call of runOne to the queue for each.
 * Workers and the waiting thread take from that same list, oldest first. The submitted calls share
 * ownership of the list, so one that starts late still finds it, empty.
 */
#include "Foundation/WorkGroup.h"

#include <utility>

bool WorkGroup::Jobs::runOne()
{
    std::function<void()> job;
    {
        std::lock_guard lock(mutex);
        if (waiting.empty())
            return false;
        job = std::move(waiting.front());
        waiting.pop_front();
    }
    // Runs unlocked, so other threads can take jobs meanwhile; unfinished drops only afterwards,
    // and so counts running jobs too.
    job();
    std::lock_guard lock(mutex);
    --unfinished;
    finished.notify_all();
    return true;
}

WorkGroup::WorkGroup(WorkQueue& queue) : queue_(queue), jobs_(std::make_shared<Jobs>()) {}

WorkGroup::~WorkGroup()
{
    wait();
}

void WorkGroup::run(std::function<void()> job)
{
    {
        std::lock_guard lock(jobs_->mutex);
        jobs_->waiting.push_back(std::move(job));
        ++jobs_->unfinished;
    }
    // A worker may find the job already taken by the waiting thread: then it has nothing to do.
    queue_.submit([jobs = jobs_] { jobs->runOne(); }, WorkQueue::urgent);
}

void WorkGroup::wait()
{
    waitUntilAtMost(0);
}

void WorkGroup::waitUntilAtMost(std::size_t unfinished)
{
    const auto fewEnough = [&] { return jobs_->unfinished <= unfinished; };
    for (;;) {
        {
            std::lock_guard lock(jobs_->mutex);
            if (fewEnough())
                return;
        }
        if (!jobs_->runOne())
            break;
    }
    std::unique_lock lock(jobs_->mutex);
    jobs_->finished.wait(lock, fewEnough);
}
