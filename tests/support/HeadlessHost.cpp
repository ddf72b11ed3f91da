/*
 * Sets a one-to-one mach timebase; the destructor body clears the timers and the GL context before
 * the scope and backend members go.
 */
#include "HeadlessHost.h"

#include "Foundation/NSRunLoop.h"
#include "OpenGLES/EAGL.h"
#include "mach/mach_time.h"

HeadlessHost::HeadlessHost() : scope_(backend_)
{
    mach::setTimebase(1, 1);
}

HeadlessHost::~HeadlessHost()
{
    NSRunLoop::mainRunLoop()->invalidateAll();
    EAGLContext::setCurrentContext(nullptr);
}

void HeadlessHost::runFor(double seconds)
{
    NSRunLoop::mainRunLoop()->runFor(seconds);
}
