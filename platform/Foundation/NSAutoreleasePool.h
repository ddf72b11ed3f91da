#pragma once
// A scope that keeps objects handed out without ownership alive until it goes.
// Pools nest; an object's autorelease() goes to the innermost pool alive.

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
