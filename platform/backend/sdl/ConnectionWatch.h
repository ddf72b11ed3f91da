#pragma once
// Watches the connection to the window system (the X server, the Wayland
// compositor) from a thread of its own. When the other side closes it, the
// run is woken to end in order; should the main thread not end it within two
// seconds (stuck in the GL driver, which can spin on a dead connection), the
// process ends with the reason, as nothing of the window can work any more.

#include "backend/WindowModule.h"

#include <atomic>
#include <functional>
#include <string>
#include <thread>

namespace backend {

class ConnectionWatch {
public:
    // `wake` is called on the watching thread, once, when the connection is
    // lost; `report` says the reason should the process have to end.
    ConnectionWatch(int connection, std::string reason, ReportLine report, std::function<void()> wake);
    ~ConnectionWatch();
    ConnectionWatch(const ConnectionWatch&) = delete;
    ConnectionWatch& operator=(const ConnectionWatch&) = delete;

    // Lost, as the thread saw it or as the connection says now.
    bool lost() const;
    const std::string& reason() const { return reason_; }

private:
    void watch(int connection, std::function<void()> wake);

    int connection_;
    std::string reason_;
    ReportLine report_;
    std::atomic<bool> lost_ = false;
    int stop_ = -1;   // an eventfd: the watch ends when it is written
    std::thread thread_;
};

}
