/*
 * Tracks one reading from startReading to finishReading; however many requests arrive in between,
 * they set one flag and lead to a single further reading.
 */
#include "UIKit/ImagePicker/PickerLibrary.h"

#include <utility>

bool PickerLibrary::wantsReading(std::size_t dropped) const
{
    return !shown_ || watchFailed_ || droppedRead_ != dropped;
}

bool PickerLibrary::startReading(std::size_t dropped)
{
    if (reading_) {
        readAgain_ = true;
        return false;
    }
    reading_ = true;
    // Noted at the start, so that photos dropped in during the reading make wantsReading true
    // again.
    droppedRead_ = dropped;
    return true;
}

std::shared_ptr<photos::LibraryWatcher> PickerLibrary::watcher(bool watching,
                                                               const photos::LibraryWatcher::Options& options,
                                                               std::function<void()> changed)
{
    if (watching && !watcher_ && !watchFailed_)
        watcher_ = std::make_shared<photos::LibraryWatcher>(std::move(changed), options);
    return watcher_;
}

bool PickerLibrary::finishReading(bool watched)
{
    reading_ = false;
    // Without a watcher nothing has failed: watchFailed_ stays unset, and watcher() may still make
    // one later.
    if (!watched && watcher_) {
        watcher_.reset();
        watchFailed_ = true;
    }
    return std::exchange(readAgain_, false);
}
