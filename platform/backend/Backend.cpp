#include "backend/Backend.h"

#include <atomic>

namespace backend {

namespace {
// Read by worker threads too, to wake the run loop.
std::atomic<Backend*>& installedBackend()
{
    static std::atomic<Backend*> installed = nullptr;
    return installed;
}
}

Backend* current()
{
    return installedBackend();
}

BackendScope::BackendScope(Backend& backend) : previous_(installedBackend()), clock_(backend.clock())
{
    installedBackend() = &backend;
}

BackendScope::~BackendScope()
{
    installedBackend() = previous_;
}

}
