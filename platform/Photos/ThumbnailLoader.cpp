/*
 * Answers requests for thumbnails at once from memory and has the missing ones made on a work
 * queue. A request goes from pending_ to a worker, which reads the cache or decodes the photo,
 * then back through a block on the main run loop to arrived, which files it under kept_ or
 * failed_. The maps are touched on the main thread only and need no lock; workers see just the
 * request and the shared handle. Each redraw calls beginPass, asks for its photos, then calls
 * endPass, which drops what was not asked for.
 */
#include "Photos/ThumbnailLoader.h"

#include "Foundation/NSLog.h"
#include "Foundation/NSRunLoop.h"
#include "Foundation/Report.h"
#include "ImageIO/CGImageSource.h"

#include <atomic>
#include <cstdint>

namespace photos {

// Held by both pending_ and the worker's closure. Photo, cache and key are set before it is
// submitted and left alone after; lastAsked belongs to the main thread, and dropped is atomic
// because the main thread sets it while a worker may read it.
struct ThumbnailLoader::Request {
    Photo photo;
    ThumbnailCache cache{{}};   // of the kind asked for when it was made
    std::string key;
    std::int64_t lastAsked = 0;
    std::atomic<bool> dropped = false;
};

// What the workers share with the loader: whether it is still there to take
// what they hand back.
struct ThumbnailLoader::Shared {
    MainThreadHandle<ThumbnailLoader> loader;
};

Thumbnail makeThumbnail(const Photo& photo, const ThumbnailCache& cache, std::string& failure)
{
    Thumbnail thumbnail = cache.read(photo);
    if (!thumbnail.empty())
        return thumbnail;
    Ref<CGImageSource> source = CGImageSourceCreateWithFile(photo.path, &failure);
    if (!source) {
        // A reason is always filled in, because whyBroken uses an empty string for a photo not
        // known to be broken.
        if (failure.empty())
            failure = "cannot be read";
        return {};
    }
    Ref<CGImage> image = source->createThumbnail(cache.side(), failure);
    thumbnail = thumbnailOf(image);
    if (thumbnail.empty()) {
        if (failure.empty())
            failure = "cannot be drawn";
        return {};
    }
    // Kept apart from the caller's failure: a thumbnail that could not be stored is still good to
    // show.
    std::string cacheFailure;
    if (!cache.write(photo, thumbnail, cacheFailure))
        NSLog("thumbnail of %s not kept: %s", foundation::escaped(photo.path).c_str(),
              foundation::escaped(cacheFailure).c_str());
    return thumbnail;
}

ThumbnailLoader::ThumbnailLoader(WorkQueue& queue, ThumbnailCache cache, std::size_t capacity)
    : queue_(queue), cache_(std::move(cache)), shared_(std::make_shared<Shared>(Shared{MainThreadHandle(this)})),
      capacity_(capacity)
{
}

void ThumbnailLoader::beginPass(ThumbnailKind kind)
{
    // The number serves as the age of requests in endPass and as their priority in the queue.
    ++pass_;
    if (kind == cache_.kind())
        return;
    // Those kept, and those on their way, are of the other size: all are
    // asked for again, and those on their way are awaited no more.
    cache_ = cache_.ofKind(kind);
    // failed_ stays, so a photo found broken is not tried again in the other size.
    kept_.clear();
    keptByKey_.clear();
    for (auto& [key, pending] : pending_)
        pending.request->dropped = true;
    pending_.clear();
}

ThumbnailLoader::~ThumbnailLoader()
{
    // Blocks still waiting on the run loop then find no loader and do nothing; dropping the
    // requests spares work not yet begun.
    shared_->loader.clear();
    for (auto& [key, pending] : pending_)
        pending.request->dropped = true;
}

const Thumbnail* ThumbnailLoader::thumbnail(const Photo& photo)
{
    std::string key = freshnessKey(photo);
    if (auto found = keptByKey_.find(key); found != keptByKey_.end()) {
        // Moves the entry to the front without copying it, so the iterators in keptByKey_ stay
        // valid. The pointer returned lasts until the entry is evicted, marked broken or cleared
        // by a change of kind.
        kept_.splice(kept_.begin(), kept_, found->second);
        return &found->second->second;
    }
    if (failed_.count(key))
        return nullptr;
    if (auto pending = pending_.find(key); pending != pending_.end()) {
        // One request per photo, however often it is asked for. If it was already dropped it stays
        // so: should it arrive empty, it counts as no failure, and the next call asks anew.
        pending->second.request->lastAsked = pass_;
        return nullptr;
    }
    auto request = std::make_shared<Request>();
    request->photo = photo;
    // A copy, so that beginPass can switch cache_ while a worker uses this one.
    request->cache = cache_;
    request->key = key;
    request->lastAsked = pass_;
    pending_.emplace(std::move(key), Pending{request, AwaitedWork()});
    std::shared_ptr<Shared> shared = shared_;
    queue_.submit(
        [request, shared] {
            Thumbnail thumbnail;
            std::string failure;
            // Looked at once, before the start: a thumbnail already being made is finished, and
            // cached.
            if (!request->dropped)
                thumbnail = makeThumbnail(request->photo, request->cache, failure);
            NSRunLoop::mainRunLoop()->performBlock(
                [request, shared, thumbnail = std::move(thumbnail), failure]() mutable {
                    if (ThumbnailLoader* loader = shared->loader.get())
                        loader->arrived(request, std::move(thumbnail), failure);
                });
        },
        pass_);
    return nullptr;
}

// A dropped request stays in pending_ until its block arrives, so it is still awaited until then.
void ThumbnailLoader::endPass()
{
    // Requests not asked for in this pass are no longer on screen.
    for (auto& [key, pending] : pending_)
        if (pending.request->lastAsked < pass_)
            pending.request->dropped = true;
}

void ThumbnailLoader::arrived(const std::shared_ptr<Request>& request, Thumbnail thumbnail, const std::string& failure)
{
    const std::string& key = request->key;
    auto pending = pending_.find(key);
    // The key is the same for both kinds, so after a change of kind a late arrival may find a
    // newer request under it; comparing the requests keeps the old size out.
    if (pending == pending_.end() || pending->second.request != request)
        return;
    pending_.erase(pending);
    if (failed_.count(key)) {
        // Found broken while it was being made: already said.
    } else if (!thumbnail.empty()) {
        // Also done for a request dropped after its work began, as the result is good.
        keep(key, std::move(thumbnail));
    } else if (!request->dropped) {
        failed_.emplace(key, failure);
        NSLog("%s: no thumbnail: %s", foundation::escaped(request->photo.path).c_str(),
              foundation::escaped(failure).c_str());
    }
    // Called last, when the maps are settled, so the handler may ask for thumbnails again.
    if (arrival_)
        arrival_();
}

std::string ThumbnailLoader::whyBroken(const Photo& photo) const
{
    const auto found = failed_.find(freshnessKey(photo));
    return found == failed_.end() ? std::string() : found->second;
}

void ThumbnailLoader::setBroken(const Photo& photo, const std::string& why)
{
    const std::string key = freshnessKey(photo);
    // The first reason given stays, since emplace does not overwrite.
    failed_.emplace(key, why.empty() ? std::string("cannot be opened") : why);
    if (auto found = keptByKey_.find(key); found != keptByKey_.end()) {
        // The list entry goes first, while the map still holds its iterator.
        kept_.erase(found->second);
        keptByKey_.erase(found);
    }
}

void ThumbnailLoader::keep(const std::string& key, Thumbnail thumbnail)
{
    kept_.emplace_front(key, std::move(thumbnail));
    keptByKey_[key] = kept_.begin();
    // With a capacity of 512, the 513th thumbnail pushes out the one at the back. Its index entry
    // is erased first, because the key is read from the list.
    while (kept_.size() > capacity_) {
        keptByKey_.erase(kept_.back().first);
        kept_.pop_back();
    }
}

}
