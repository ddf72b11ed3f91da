#include "backend/sdl/ConnectionWatch.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace backend {

namespace {
constexpr int graceMilliseconds = 2000;
}

ConnectionWatch::ConnectionWatch(int connection, std::string reason, ReportLine report, std::function<void()> wake)
    : connection_(connection), reason_(std::move(reason)), report_(report), stop_(eventfd(0, EFD_CLOEXEC))
{
    if (connection >= 0 && stop_ >= 0)
        thread_ = std::thread([this, connection, wake = std::move(wake)]() mutable { watch(connection, std::move(wake)); });
}

ConnectionWatch::~ConnectionWatch()
{
    if (thread_.joinable()) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = write(stop_, &one, sizeof one);
        thread_.join();
    }
    if (stop_ >= 0)
        close(stop_);
}

bool ConnectionWatch::lost() const
{
    if (lost_)
        return true;
    // A poll that doesn't wait finds a loss the thread has not noticed yet.
    pollfd now{connection_, POLLRDHUP, 0};
    return connection_ >= 0 && poll(&now, 1, 0) > 0 && (now.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

void ConnectionWatch::watch(int connection, std::function<void()> wake)
{
    // Only the other side's hanging up is asked for: what arrives to be read
    // is the main thread's.
    pollfd watched[] = {{connection, POLLRDHUP, 0}, {stop_, POLLIN, 0}};
    int ready = 0;
    while ((ready = poll(watched, 2, -1)) < 0 && errno == EINTR)
        ;
    // A descriptor poll cannot watch is left to the display library, which
    // finds the connection gone at its next read.
    if (ready < 0 || watched[1].revents)
        return;
    lost_ = true;
    wake();
    pollfd stop{stop_, POLLIN, 0};
    if (poll(&stop, 1, graceMilliseconds) > 0)
        return;
    report_(reason_);
    _exit(1);
}

}
