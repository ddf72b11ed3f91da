#pragma once
// The root object: an intrusive reference count, and Ref<T>, the owning handle.
//
// An object is made by alloc<T>() with every field at its default ({}), then
// initialised by one of its init... operations, which return false to give the
// half-built object up. make<T>(&T::initSomething, args...) does both and yields
// an empty Ref when the initialiser fails. A raw T* never owns.
//
// Threads: the count is atomic, so references to one object may be taken
// and given up on several threads at once (a worker lets go of the image it
// decoded while the main thread takes it up). Everything else about an
// object is touched by one thread at a time, unless its class says otherwise.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

class NSObject {
public:
    NSObject() = default;
    NSObject(const NSObject&) = delete;
    NSObject& operator=(const NSObject&) = delete;

    void retain() const noexcept { retainCount_.fetch_add(1, std::memory_order_relaxed); }
    void release() const noexcept
    {
        // Whatever a thread did to the object happens before its teardown on another.
        if (retainCount_.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete this;
    }
    std::uint32_t retainCount() const noexcept { return retainCount_.load(std::memory_order_relaxed); }

    // The base initialiser; always succeeds.
    bool init() { return true; }

    // Hands one reference to the innermost autorelease pool; see NSAutoreleasePool.
    void autorelease() const;

protected:
    virtual ~NSObject() = default;   // dealloc

private:
    mutable std::atomic<std::uint32_t> retainCount_ = 1;   // the maker's reference
};

template <class T>
class Ref {
public:
    Ref() noexcept = default;
    Ref(std::nullptr_t) noexcept {}
    // Takes a new reference to an object someone else owns.
    explicit Ref(T* object) noexcept : object_(object)
    {
        if (object_)
            object_->retain();
    }
    // Takes over the reference the caller owns (the one alloc yields).
    static Ref adopt(T* object) noexcept
    {
        Ref ref;
        ref.object_ = object;
        return ref;
    }

    Ref(const Ref& other) noexcept : Ref(other.object_) {}
    Ref(Ref&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& other) noexcept : Ref(static_cast<T*>(other.get()))
    {
    }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(Ref<U>&& other) noexcept : object_(other.leak())
    {
    }
    ~Ref() { reset(); }

    // Takes the reference to the new object first, then gives up the old one,
    // so assigning the object already held keeps it alive.
    Ref& operator=(const Ref& other) noexcept
    {
        Ref(other).swap(*this);
        return *this;
    }
    Ref& operator=(Ref&& other) noexcept
    {
        Ref(std::move(other)).swap(*this);
        return *this;
    }

    void reset() noexcept
    {
        if (T* old = std::exchange(object_, nullptr))
            old->release();
    }
    void swap(Ref& other) noexcept { std::swap(object_, other.object_); }
    // Gives the reference to the caller.
    [[nodiscard]] T* leak() noexcept { return std::exchange(object_, nullptr); }

    T* get() const noexcept { return object_; }
    T* operator->() const noexcept { return object_; }
    T& operator*() const noexcept { return *object_; }
    operator T*() const noexcept { return object_; }

private:
    T* object_ = nullptr;
};

// Makes an object with every field at its default, owned by the caller.
template <class T>
Ref<T> alloc()
{
    return Ref<T>::adopt(new T());
}

// alloc followed by an initialiser: the object, or none when the initialiser
// gives it up.
template <class T, class Base, class... Params, class... Args>
Ref<T> make(bool (Base::*initialiser)(Params...), Args&&... args)
{
    static_assert(std::is_base_of_v<Base, T>);
    Ref<T> object = alloc<T>();
    if (!((*object).*initialiser)(std::forward<Args>(args)...))
        return nullptr;
    return object;
}

