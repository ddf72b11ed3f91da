#pragma once
// Platform-only: the photo library a picker shows, and the state of reading
// it. It is read off the main thread, once, and kept current by watching it;
// read again at each showing only when it cannot be watched or photos were
// dropped in since; one reading at a time (a change while one is under way
// reads it again once that one is in). A library that comes in while a
// finger is on the list or the grid is held until the finger lifts: what a
// finger is on does not move under it.

#include "Photos/LibraryWatcher.h"
#include "Photos/PhotoLibrary.h"

#include <cstddef>
#include <functional>
#include <memory>

class PickerLibrary {
public:
    // The library shown, none before the first reading is in.
    const std::shared_ptr<const photos::Library>& shown() const { return shown_; }
    void setShown(std::shared_ptr<const photos::Library> library) { shown_ = std::move(library); }
    // What the readings have left out and said so (shared with them).
    const std::shared_ptr<photos::LeftOutLog>& leftOut() const { return leftOut_; }

    // At a showing: whether the library is to be read (again), the photos
    // dropped in so far counted.
    bool wantsReading(std::size_t dropped) const;
    // A reading is to start, over `dropped` dropped photos: true when it is
    // to start now, false when one is under way (the library is then read
    // again once that one is in).
    bool startReading(std::size_t dropped);
    // The watcher the reading keeps current, made at the first reading that
    // asks for one (`changed` is called from its thread); none when the
    // library is not watched, or cannot be.
    std::shared_ptr<photos::LibraryWatcher> watcher(bool watching, const photos::LibraryWatcher::Options& options,
                                                    std::function<void()> changed);
    // The reading is in, watched or not: true when the library is to be
    // read again at once.
    bool finishReading(bool watched);

    // A library that came in while a finger was down, kept until it lifts.
    void hold(std::shared_ptr<const photos::Library> library) { held_ = std::move(library); }
    std::shared_ptr<const photos::Library> takeHeld() { return std::move(held_); }

private:
    std::shared_ptr<const photos::Library> shown_;
    std::shared_ptr<const photos::Library> held_;
    std::shared_ptr<photos::LeftOutLog> leftOut_ = std::make_shared<photos::LeftOutLog>();
    std::shared_ptr<photos::LibraryWatcher> watcher_;
    bool watchFailed_ = false;   // then the library is read again at every showing
    std::size_t droppedRead_ = 0;
    bool reading_ = false;
    bool readAgain_ = false;
};
