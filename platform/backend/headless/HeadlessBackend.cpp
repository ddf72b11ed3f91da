#include "backend/headless/HeadlessBackend.h"

namespace backend {

void HeadlessBackend::play(TouchScript script)
{
    script_ = std::move(script);
    nextEvent_ = 0;
    scriptStart_ = clock_.now();
}

void HeadlessBackend::waitForEvents(std::optional<Nanoseconds> deadline)
{
    if (script_) {
        if (nextEvent_ == script_->events.size()) {
            requestQuit();
            return;
        }
        const Nanoseconds due = scriptStart_ + script_->events[nextEvent_].time;
        if (!deadline || due <= *deadline) {
            clock_.sleepUntil(due);
            playEventsDueAt(due);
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

// Events of the same moment arrive together, as a host delivers whatever is
// pending at once; timers due at that moment have fired before.
void HeadlessBackend::playEventsDueAt(Nanoseconds time)
{
    const std::vector<ScriptEvent>& events = script_->events;
    while (nextEvent_ < events.size() && scriptStart_ + events[nextEvent_].time == time) {
        const ScriptEvent& event = events[nextEvent_++];
        if (event.kind == ScriptEvent::Kind::quit)
            nextEvent_ = events.size();
        else
            deliver(event);
        // What the event started comes in before the rest of the moment.
        if (handler_ && handler_->awaitingWork())
            return;
    }
    if (nextEvent_ == events.size())
        requestQuit();
}

void HeadlessBackend::deliver(const ScriptEvent& event)
{
    if (!handler_)
        return;
    switch (event.kind) {
    case ScriptEvent::Kind::capture:
        handler_->captureRequested(event.path);
        break;
    case ScriptEvent::Kind::recordStart:
        handler_->recordingStartRequested(event.path);
        break;
    case ScriptEvent::Kind::recordStop:
        handler_->recordingStopRequested();
        break;
    case ScriptEvent::Kind::wheel:
        handler_->wheelInput(event.wheel);
        break;
    case ScriptEvent::Kind::pick:
        handler_->pickerTapRequested(event.path, script_->where(event));
        break;
    case ScriptEvent::Kind::cancel:
        handler_->pickerTapRequested({}, script_->where(event));
        break;
    default:
        handler_->touchInput(event.touches);
        break;
    }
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
