#include "Photos/LibraryWatcher.h"

#include "Foundation/NSLog.h"
#include "Foundation/Report.h"

#include <cerrno>
#include <cstring>
#include <mutex>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <thread>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>

namespace photos {

namespace {

// What changes the library: entries made, gone, renamed or rewritten, and
// the watched folder itself going. A file still being written (IN_MODIFY)
// only keeps the quiet from ending.
constexpr std::uint32_t changes = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_CLOSE_WRITE | IN_ATTRIB |
                                  IN_DELETE_SELF | IN_MOVE_SELF;
constexpr std::uint32_t watched = changes | IN_MODIFY | IN_ONLYDIR;

using Clock = std::chrono::steady_clock;

}

struct LibraryWatcher::State {
    std::function<void()> changed;
    Options options;
    int inotify = -1;
    int wake = -1;   // an eventfd that ends the thread
    mutable std::mutex mutex;
    std::unordered_map<std::string, int> watches;   // guarded by mutex
    bool failed = false;                            // guarded by mutex
    std::thread thread;

    void fail(const std::string& folder, const std::string& why)
    {
        if (failed)
            return;
        failed = true;
        NSLog("%s: the photo library is not watched for changes, and is read again each time it is shown: %s",
              foundation::escaped(folder).c_str(), why.c_str());
    }

    void run()
    {
        bool settling = false;   // changes have come, and have not been told yet
        Clock::time_point first{};
        Clock::time_point last{};
        const auto settled = [&] { return std::min(last + options.quiet, first + options.longest); };
        alignas(inotify_event) char events[16 * 1024];
        for (;;) {
            int timeout = -1;
            if (settling) {
                const auto left =
                    std::chrono::duration_cast<std::chrono::milliseconds>(settled() - Clock::now()).count() + 1;
                timeout = static_cast<int>(std::max<long long>(0, left));
            }
            pollfd waiting[2] = {{inotify, POLLIN, 0}, {wake, POLLIN, 0}};
            const int ready = poll(waiting, 2, timeout);
            if (ready < 0 && errno != EINTR)
                return;
            if (waiting[1].revents)
                return;
            if (ready > 0 && (waiting[0].revents & POLLIN)) {
                const ssize_t got = read(inotify, events, sizeof events);
                bool change = false;
                bool writing = false;
                for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= got;) {
                    const auto* event = reinterpret_cast<const inotify_event*>(events + at);
                    // Hidden entries are no part of the library, and a change to
                    // the watched folder's own attributes is none to it.
                    const bool hidden = event->len > 0 && event->name[0] == '.';
                    if (event->mask & (IN_Q_OVERFLOW | IN_DELETE_SELF | IN_MOVE_SELF))
                        change = true;
                    else if (event->len > 0 && !hidden && (event->mask & changes))
                        change = true;
                    else if (event->len > 0 && !hidden && (event->mask & IN_MODIFY))
                        writing = true;
                    at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
                }
                if (writing && settling)
                    last = Clock::now();
                if (change) {
                    last = Clock::now();
                    if (!settling)
                        first = last;
                    settling = true;
                }
            }
            // Checked after every read too: a folder written to without a
            // pause (a long copy) keeps events waiting, and would otherwise
            // put off the telling past its latest moment until it stops.
            if (settling && Clock::now() >= settled()) {
                settling = false;
                changed();
            }
        }
    }
};

LibraryWatcher::LibraryWatcher(std::function<void()> changed) : LibraryWatcher(std::move(changed), Options{}) {}

LibraryWatcher::LibraryWatcher(std::function<void()> changed, Options options) : state_(std::make_unique<State>())
{
    state_->changed = std::move(changed);
    state_->options = std::move(options);
    if (!state_->options.addWatch)
        state_->options.addWatch = [](int fd, const char* path, std::uint32_t mask) {
            return inotify_add_watch(fd, path, mask);
        };
    state_->inotify = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    state_->wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (state_->inotify < 0 || state_->wake < 0) {
        state_->fail("inotify", std::strerror(errno));
        return;
    }
    state_->thread = std::thread([state = state_.get()] { state->run(); });
}

LibraryWatcher::~LibraryWatcher()
{
    if (state_->thread.joinable()) {
        const std::uint64_t one = 1;
        while (write(state_->wake, &one, sizeof one) < 0 && errno == EINTR) {
        }
        state_->thread.join();
    }
    if (state_->inotify >= 0)
        close(state_->inotify);
    if (state_->wake >= 0)
        close(state_->wake);
}

bool LibraryWatcher::watch(const std::string& folder)
{
    State& state = *state_;
    const std::lock_guard<std::mutex> lock(state.mutex);
    if (state.failed)
        return false;
    // Asked again, the kernel hands back the watch the folder has; a folder
    // gone and made anew under its name gets a new one.
    const int watch = state.options.addWatch(state.inotify, folder.c_str(), watched);
    if (watch >= 0) {
        state.watches[folder] = watch;
        return true;
    }
    if (errno != ENOSPC && errno != ENOMEM)
        return true;   // gone since it was found: the change that took it is on its way
    state.fail(folder, errno == ENOSPC ? "the system's limit of inotify watches is reached" : std::strerror(errno));
    for (const auto& [path, kept] : state.watches)
        inotify_rm_watch(state.inotify, kept);
    state.watches.clear();
    return false;
}

void LibraryWatcher::keepOnly(const std::vector<std::string>& folders)
{
    State& state = *state_;
    const std::unordered_set<std::string> listed(folders.begin(), folders.end());
    const std::lock_guard<std::mutex> lock(state.mutex);
    std::unordered_set<int> kept;
    for (const auto& [folder, watch] : state.watches)
        if (listed.count(folder))
            kept.insert(watch);
    for (auto at = state.watches.begin(); at != state.watches.end();) {
        // Two paths to one folder share its watch.
        if (!listed.count(at->first)) {
            if (!kept.count(at->second))
                inotify_rm_watch(state.inotify, at->second);
            at = state.watches.erase(at);
        } else {
            ++at;
        }
    }
}

bool LibraryWatcher::failed() const
{
    const std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->failed;
}

std::size_t LibraryWatcher::watchCount() const
{
    const std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->watches.size();
}

}
