/*
 * Pairs one beginAwaitedWork on the main run loop with one endAwaitedWork, the duty to end it
 * passing along as tokens are moved.
 */
#include "Foundation/AwaitedWork.h"

#include "Foundation/NSRunLoop.h"

#include <utility>

AwaitedWork::AwaitedWork()
{
    NSRunLoop::mainRunLoop()->beginAwaitedWork();
}

AwaitedWork::~AwaitedWork()
{
    end();
}

AwaitedWork::AwaitedWork(AwaitedWork&& other) noexcept : outstanding_(std::exchange(other.outstanding_, false)) {}

AwaitedWork& AwaitedWork::operator=(AwaitedWork&& other) noexcept
{
    if (this != &other) {
        // Ends this token's own work before its flag is overwritten, or that work would stay
        // outstanding.
        end();
        outstanding_ = std::exchange(other.outstanding_, false);
    }
    return *this;
}

void AwaitedWork::end()
{
    if (std::exchange(outstanding_, false))
        NSRunLoop::mainRunLoop()->endAwaitedWork();
}
