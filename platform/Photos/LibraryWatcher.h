#pragma once
// Watches the photo library's folders for changes (inotify, one watch a
// folder) on a thread of its own, and says when they have settled: after a
// short quiet, or at the latest a little while after the first change, so
// that a copy of many photos is one change and a change shows within a
// second.
//
// Each folder is watched just before it is listed (watch), and after the
// listing the watches of folders no longer listed go (keepOnly); any thread.
// When the system's limit of watches is reached, or inotify is not to be had,
// it says so once in the log, watches nothing more and watch() returns false
// from then on: the library then has to be listed again when it is shown.

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace photos {

class LibraryWatcher {
public:
    struct Options {
        // inotify_add_watch, or a stand-in for a test of the kernel's limit.
        std::function<int(int, const char*, std::uint32_t)> addWatch;
        std::chrono::milliseconds quiet{120};
        std::chrono::milliseconds longest{600};
    };

    // `changed` is called on the watcher's thread.
    explicit LibraryWatcher(std::function<void()> changed);
    LibraryWatcher(std::function<void()> changed, Options options);
    ~LibraryWatcher();
    LibraryWatcher(const LibraryWatcher&) = delete;
    LibraryWatcher& operator=(const LibraryWatcher&) = delete;

    // Watches the folder too; false when it cannot, now or earlier.
    bool watch(const std::string& folder);
    // Watches these folders, already watched, and no others.
    void keepOnly(const std::vector<std::string>& folders);
    bool failed() const;
    std::size_t watchCount() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

}
