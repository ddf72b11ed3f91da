#pragma once
// An immutable ordered collection of objects of one kind.

#include "Foundation/NSObject.h"

#include <vector>

template <class T = NSObject>
class NSArray : public NSObject {
public:
    static Ref<NSArray> arrayWithObjects(std::vector<Ref<T>> objects)
    {
        Ref<NSArray> array = alloc<NSArray>();
        array->objects_ = std::move(objects);
        return array;
    }

    std::size_t count() const { return objects_.size(); }
    // An index past the end is a programming error in the caller.
    T* objectAtIndex(std::size_t index) const { return objects_.at(index); }

    auto begin() const { return objects_.begin(); }
    auto end() const { return objects_.end(); }

protected:
    ~NSArray() override = default;

private:
    std::vector<Ref<T>> objects_;
};
