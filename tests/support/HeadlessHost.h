#pragma once
// A test's host: the headless backend on a virtual clock, in use for the
// test's lifetime. At the end every timer of the main run loop goes, and with
// it whatever the timers kept alive.

#include "backend/headless/HeadlessBackend.h"

#include <cstdint>

class HeadlessHost {
public:
    HeadlessHost();
    ~HeadlessHost();
    HeadlessHost(const HeadlessHost&) = delete;
    HeadlessHost& operator=(const HeadlessHost&) = delete;

    backend::HeadlessBackend& backend() { return backend_; }
    backend::VirtualClock& clock() { return backend_.virtualClock(); }
    void advance(backend::Nanoseconds by) { clock().advance(by); }
    // Runs the main run loop for that much virtual time.
    void runFor(double seconds);

private:
    backend::HeadlessBackend backend_;
    backend::BackendScope scope_;
};
