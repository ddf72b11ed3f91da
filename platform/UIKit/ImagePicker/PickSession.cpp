/*
 * Follows one photo from begin() to finish() or drop(), showing its progress on the grid. The
 * timers reach the session through a handle rather than a plain pointer, so one that fires after
 * the session has gone does nothing. The number from begin() must be handed back to finish(),
 * which ignores a result that is out of date.
 */
#include "UIKit/ImagePicker/PickSession.h"

#include <cstdint>
#include <utility>

namespace {

// A spinner shows on the photo being opened once it has taken this long.
constexpr double spinnerDelay = 0.15;
constexpr double spinnerStepInterval = 1.0 / 12;

}

PickSession::~PickSession()
{
    // Cleared first, so callbacks holding a copy of the handle find no session.
    handle_.clear();
    if (spinnerTimer_)
        spinnerTimer_->invalidate();
}

std::uint64_t PickSession::begin(photos::Photo photo)
{
    grid_->setOpening(photo.path);
    photo_ = std::move(photo);
    // The first timer fires once and is replaced by a repeating one. An earlier timer is not
    // stopped here, so drop() or finish() must come before another begin().
    spinnerTimer_ = Ref<NSTimer>(NSTimer::scheduledTimerWithTimeInterval(
        spinnerDelay, false, [handle = handle_](NSTimer*) {
            PickSession* session = handle.get();
            if (!session)
                return;
            session->spinnerTimer_ = Ref<NSTimer>(NSTimer::scheduledTimerWithTimeInterval(
                spinnerStepInterval, true, [handle](NSTimer*) {
                    if (PickSession* turning = handle.get())
                        turning->turnSpinner();
                }));
            session->turnSpinner();
        }));
    return ++picks_;
}

void PickSession::drop()
{
    // With nothing being opened, a scripted pick still waiting for its tap is kept.
    if (!photo_)
        return;
    photo_.reset();
    scriptedPick_.clear();
    scriptedPickFailed_ = nullptr;
    stopSpinner();
}

std::optional<PickSession::Finished> PickSession::finish(std::uint64_t pick)
{
    // After pick 1 is dropped and pick 2 begun, finish(1) returns here without disturbing pick 2
    // or its spinner.
    if (!photo_ || pick != picks_)
        return std::nullopt;
    stopSpinner();
    Finished finished{std::move(*photo_), nullptr};
    // Moving the photo out leaves the optional engaged, so isOpening() would stay true without
    // this.
    photo_.reset();
    std::function<void(const std::string&)> scriptedPickFailed = std::exchange(scriptedPickFailed_, nullptr);
    // The expected path is cleared whether or not it matches, so a scripted pick lasts for one
    // finished opening only.
    if (std::exchange(scriptedPick_, {}) == finished.photo.path)
        finished.ifScriptedPickFails = std::move(scriptedPickFailed);
    return finished;
}

void PickSession::expectScriptedPick(std::string path, std::function<void(const std::string&)> ifBroken)
{
    scriptedPick_ = std::move(path);
    scriptedPickFailed_ = std::move(ifBroken);
}

void PickSession::turnSpinner()
{
    // The grid keeps the step, so the first call gives 0 and later ones count up. At twelve calls
    // a second, the spinner turns once a second.
    grid_->setOpening(grid_->opening(), grid_->spinnerStep() ? *grid_->spinnerStep() + 1 : 0);
}

void PickSession::stopSpinner()
{
    if (spinnerTimer_)
        spinnerTimer_->invalidate();
    spinnerTimer_.reset();
    // Also removes the darkening from the photo's square.
    grid_->setOpening(std::nullopt);
}
