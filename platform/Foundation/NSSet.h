#pragma once
// An immutable set of distinct objects of one kind. It keeps the order in which
// its members were given, and allObjects and anyObject answer in that order.

#include "Foundation/NSArray.h"

#include <algorithm>

template <class T = NSObject>
class NSSet : public NSObject {
public:
    static Ref<NSSet> setWithObjects(const std::vector<Ref<T>>& objects)
    {
        Ref<NSSet> set = alloc<NSSet>();
        for (const Ref<T>& object : objects)
            if (!set->containsObject(object))
                set->members_.push_back(object);
        return set;
    }

    std::size_t count() const { return members_.size(); }
    bool containsObject(const T* object) const
    {
        return std::find(members_.begin(), members_.end(), object) != members_.end();
    }
    T* anyObject() const { return members_.empty() ? nullptr : members_.front().get(); }
    Ref<NSArray<T>> allObjects() const { return NSArray<T>::arrayWithObjects(members_); }

    auto begin() const { return members_.begin(); }
    auto end() const { return members_.end(); }

protected:
    ~NSSet() override = default;

private:
    std::vector<Ref<T>> members_;
};
