#pragma once
// An action: one operation without arguments of some class, sent to a target of
// that class. Made from a member-function pointer: SEL(&EGLView::updateView).

#include "Foundation/NSObject.h"
#include "Foundation/Report.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <typeinfo>

class SEL {
public:
    SEL() = default;

    template <class T>
    SEL(void (T::*method)()) : perform_(&performOn<T>)
    {
        static_assert(sizeof method <= sizeof storage_);
        std::memcpy(storage_, &method, sizeof method);
    }

    explicit operator bool() const { return perform_ != nullptr; }

    // Sends the action to the target, which must be of the action's class.
    void performOn(NSObject* target) const
    {
        if (perform_ && target)
            perform_(storage_, target);
    }

private:
    template <class T>
    static void performOn(const unsigned char* storage, NSObject* target)
    {
        void (T::*method)();
        std::memcpy(&method, storage, sizeof method);
        T* typed = dynamic_cast<T*>(target);
        // The interface's connections are checked as it loads: this is a fault of the program's own.
        if (!typed) {
            foundation::reportError(std::string("an action of ") + typeid(T).name() + " was sent to an object of another class");
            std::abort();
        }
        (typed->*method)();
    }

    using Performer = void (*)(const unsigned char*, NSObject*);
    Performer perform_ = nullptr;
    alignas(void (NSObject::*)()) unsigned char storage_[sizeof(void (NSObject::*)())] = {};
};
