#pragma once
// Main thread: thumbnails of photos, decoded on worker threads (or read from
// the desktop's cache, and written there when missing) and handed back to the
// main run loop. Each is awaited work of the run loop until it arrives or is
// dropped (see NSRunLoop.h).
//
// The picker asks for the thumbnails it shows on every redraw, between
// beginPass and endPass. Requests of the latest pass start first, and those
// that are no longer asked for are dropped before they start, so the visible
// thumbnails come first. At most `capacity` thumbnails stay in memory; the
// least recently shown go first. Everything is kept under the photo's
// freshness key: a photo replaced under its name is asked for anew.

#include "Foundation/AwaitedWork.h"
#include "Foundation/MainThreadHandle.h"
#include "Foundation/WorkQueue.h"
#include "Photos/PhotoLibrary.h"
#include "Photos/ThumbnailCache.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>

namespace photos {

class ThumbnailLoader {
public:
    ThumbnailLoader(WorkQueue& queue, ThumbnailCache cache, std::size_t capacity = 512);
    ~ThumbnailLoader();
    ThumbnailLoader(const ThumbnailLoader&) = delete;
    ThumbnailLoader& operator=(const ThumbnailLoader&) = delete;

    // Called once for each thumbnail that arrives.
    void setArrivalHandler(std::function<void()> handler) { arrival_ = std::move(handler); }

    // A pass whose squares need thumbnails of this kind; one of another
    // kind than the last pass's forgets those of the last kind, and reads
    // and keeps them in the cache of this kind beside the one it was given.
    void beginPass(ThumbnailKind kind = ThumbnailKind::normal);
    ThumbnailKind kind() const { return cache_.kind(); }
    // The thumbnail, or none yet (asked for) or none ever (broken).
    const Thumbnail* thumbnail(const Photo& photo);
    void endPass();

    // The photo is known not to show: its thumbnail failed (which the loader
    // logs, once), or its opening did (which the opener logs, and tells here).
    bool broken(const Photo& photo) const { return failed_.count(freshnessKey(photo)) > 0; }
    // Why it does not show; empty when it is not known to be broken.
    std::string whyBroken(const Photo& photo) const;
    void setBroken(const Photo& photo, const std::string& why);

    std::size_t pending() const { return pending_.size(); }
    std::size_t kept() const { return kept_.size(); }

private:
    struct Request;
    struct Shared;
    // A request being made: awaited until it arrives or the loader goes.
    struct Pending {
        std::shared_ptr<Request> request;
        AwaitedWork awaited;
    };
    void arrived(const std::shared_ptr<Request>& request, Thumbnail thumbnail, const std::string& failure);
    void keep(const std::string& key, Thumbnail thumbnail);

    WorkQueue& queue_;
    ThumbnailCache cache_;
    std::shared_ptr<Shared> shared_;
    std::size_t capacity_;
    std::int64_t pass_ = 0;
    std::function<void()> arrival_;

    // Most recently shown first.
    std::list<std::pair<std::string, Thumbnail>> kept_;
    std::unordered_map<std::string, std::list<std::pair<std::string, Thumbnail>>::iterator> keptByKey_;
    std::unordered_map<std::string, Pending> pending_;
    std::unordered_map<std::string, std::string> failed_;   // why, by key
};

// The photo's thumbnail, from the cache when it holds a valid one, otherwise
// decoded and then kept in the cache; any thread.
Thumbnail makeThumbnail(const Photo& photo, const ThumbnailCache& cache, std::string& failure);

}
