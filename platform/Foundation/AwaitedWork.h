#pragma once
// Main thread: one result the screen waits on (NSRunLoop.h, "Awaited work"),
// outstanding for as long as its token lives: made when the work is handed
// to a worker, gone when its result has come back or the work was dropped.
// A token is made, moved and ends on the main thread only: keep it in what
// the main thread owns (a table of pending requests), never in a worker's
// job.

class AwaitedWork {
public:
    AwaitedWork();
    ~AwaitedWork();
    AwaitedWork(AwaitedWork&& other) noexcept;
    AwaitedWork& operator=(AwaitedWork&& other) noexcept;
    AwaitedWork(const AwaitedWork&) = delete;
    AwaitedWork& operator=(const AwaitedWork&) = delete;

private:
    void end();
    bool outstanding_ = true;
};
