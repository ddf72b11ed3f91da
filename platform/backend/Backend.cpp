#include "backend/Backend.h"

namespace backend {

namespace {
Backend*& installedBackend()
{
    static Backend* installed = nullptr;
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
