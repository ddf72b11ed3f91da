#pragma once
// A class object: what `[SomeClass class]` yields. It makes instances of its
// class, with every field at its default, for an initialiser to finish.

#include "Foundation/NSObject.h"

#include <typeinfo>

class Class {
public:
    template <class T>
    static Class of()
    {
        static_assert(std::is_base_of_v<NSObject, T>);
        return Class(typeid(T), [] { return Ref<NSObject>(::alloc<T>()); });
    }

    Ref<NSObject> alloc() const { return make_(); }
    bool operator==(const Class& other) const { return *type_ == *other.type_; }
    const std::type_info& type() const { return *type_; }

private:
    using Maker = Ref<NSObject> (*)();
    Class(const std::type_info& type, Maker make) : type_(&type), make_(make) {}

    const std::type_info* type_;
    Maker make_;
};

template <class T>
Class classOf()
{
    return Class::of<T>();
}
