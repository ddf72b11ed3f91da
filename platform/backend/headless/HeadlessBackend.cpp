#include "backend/headless/HeadlessBackend.h"

namespace backend {

void HeadlessBackend::waitForEvents(std::optional<Nanoseconds> deadline)
{
    if (deadline) {
        clock_.sleepUntil(*deadline);
        return;
    }
    // Nothing is due and no input will come: the run is over.
    if (handler_)
        handler_->quitRequested();
}

void HeadlessBackend::present(const ScreenImage&)
{
    ++framesPresented_;
}

}
