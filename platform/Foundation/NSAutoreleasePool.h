#pragma once
// A scope that keeps objects handed out without ownership alive until it goes.
// Pools nest, one stack of them a thread; an object's autorelease() goes to
// the innermost pool alive on the calling thread. A pool goes on the thread
// that made it.

#include "Foundation/NSObject.h"

#include <vector>

class NSAutoreleasePool : public NSObject {
public:
    bool init();
    void addObject(Ref<const NSObject> object);
    std::size_t count() const { return objects_.size(); }

protected:
    ~NSAutoreleasePool() override;

private:
    std::vector<Ref<const NSObject>> objects_;
    NSAutoreleasePool* outer_ = nullptr;
    bool registered_ = false;
};
