#include "Foundation/NSAutoreleasePool.h"

#include "Foundation/NSLog.h"

namespace {
// Each thread has its own pools: an object autoreleased on a worker waits
// for the worker's pool, never for one the main thread drains.
NSAutoreleasePool*& innermostPool()
{
    thread_local NSAutoreleasePool* pool = nullptr;
    return pool;
}
}

bool NSAutoreleasePool::init()
{
    outer_ = innermostPool();
    innermostPool() = this;
    registered_ = true;
    return true;
}

void NSAutoreleasePool::addObject(Ref<const NSObject> object)
{
    objects_.push_back(std::move(object));
}

NSAutoreleasePool::~NSAutoreleasePool()
{
    if (!registered_)
        return;
    // Objects released with this pool may autorelease others; those go to the
    // outer pool, which is the innermost from here on.
    innermostPool() = outer_;
}

void NSObject::autorelease() const
{
    NSAutoreleasePool* pool = innermostPool();
    if (!pool) {
        NSLog("autorelease with no pool in place; the object is kept");
        return;
    }
    // The reference the caller gives up moves into the pool.
    pool->addObject(Ref<const NSObject>::adopt(this));
}
