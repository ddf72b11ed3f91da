#pragma once
// What a worker's result, or a view that may outlive its owner, reaches
// back to on the main thread: the owner, until it goes. The owner makes the
// handle and clears it as it goes; copies handed to jobs and views share
// it. Read and cleared on the main thread only.

#include <memory>

template <class Owner>
class MainThreadHandle {
public:
    explicit MainThreadHandle(Owner* owner) : owner_(std::make_shared<Owner*>(owner)) {}

    // The owner, or none once it has gone.
    Owner* get() const { return *owner_; }
    void clear() const { *owner_ = nullptr; }

private:
    std::shared_ptr<Owner*> owner_;
};
