#include "backend/headless/HeadlessBackend.h"

namespace backend {

void HeadlessBackend::play(std::vector<TimedInput> timeline)
{
    timeline_ = std::move(timeline);
    next_ = 0;
    playStart_ = clock_.now();
}

void HeadlessBackend::waitForEvents(std::optional<Nanoseconds> deadline)
{
    if (timeline_) {
        if (next_ == timeline_->size()) {
            requestQuit();
            return;
        }
        const Nanoseconds due = playStart_ + (*timeline_)[next_].time;
        if (!deadline || due <= *deadline) {
            clock_.sleepUntil(due);
            playEntriesDueAt(due);
            return;
        }
    }
    if (deadline) {
        clock_.sleepUntil(*deadline);
        return;
    }
    // Nothing is due and no input will come: the run is over.
    requestQuit();
}

// Entries of the same moment arrive together, as a host delivers whatever is
// pending at once; timers due at that moment have fired before.
void HeadlessBackend::playEntriesDueAt(Nanoseconds time)
{
    std::vector<TimedInput>& timeline = *timeline_;
    while (next_ < timeline.size() && playStart_ + timeline[next_].time == time) {
        deliver(timeline[next_++]);
        // What the entry started comes in before the rest of the moment
        // (see NSRunLoop.h, "Awaited work").
        if (handler_ && handler_->awaitingWork())
            return;
    }
    if (next_ == timeline.size())
        requestQuit();
}

void HeadlessBackend::handArrivedInput()
{
    if (!timeline_)
        return;
    std::vector<TimedInput>& timeline = *timeline_;
    while (next_ < timeline.size() && playStart_ + timeline[next_].time <= clock_.now() &&
           !std::holds_alternative<TimedInput::Cue>(timeline[next_].input)) {
        deliver(timeline[next_++]);
        if (handler_ && handler_->awaitingWork())
            return;
    }
}

void HeadlessBackend::deliver(TimedInput& entry)
{
    if (auto* cue = std::get_if<TimedInput::Cue>(&entry.input)) {
        (*cue)();
        return;
    }
    if (!handler_)
        return;
    if (const auto* touches = std::get_if<TouchInput>(&entry.input))
        handler_->touchInput(*touches);
    else
        handler_->wheelInput(std::get<WheelInput>(entry.input));
}

void HeadlessBackend::requestQuit()
{
    if (handler_)
        handler_->quitRequested();
}

void HeadlessBackend::present(const ScreenImage&)
{
    ++framesPresented_;
}

}
