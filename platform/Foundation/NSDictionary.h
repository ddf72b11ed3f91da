/*
 * Turns a nullptr-ended list of values and keys into a dictionary that owns a reference to each
 * key and value it stores as a pair.
 */
#pragma once
// An immutable dictionary with string keys.

#include "Foundation/NSString.h"

#include <utility>
#include <vector>

class NSDictionary : public NSObject {
public:
    // Value, key, value, key, ..., then nullptr as the end mark.
    template <class... ValuesAndKeys>
    static Ref<NSDictionary> dictionaryWithObjectsAndKeys(ValuesAndKeys... valuesAndKeys)
    {
        // Pairs plus the end mark give an odd count: two entries make 2 * 2 + 1 = 5 arguments.
        static_assert(sizeof...(ValuesAndKeys) % 2 == 1, "values and keys in pairs, then nullptr");
        std::vector<NSObject*> items{static_cast<NSObject*>(valuesAndKeys)...};
        return fromValuesAndKeys(items);
    }
    static Ref<NSDictionary> dictionary();

    NSObject* objectForKey(const NSString* key) const;
    std::size_t count() const { return entries_.size(); }

protected:
    ~NSDictionary() override = default;

private:
    static Ref<NSDictionary> fromValuesAndKeys(const std::vector<NSObject*>& items);

    std::vector<std::pair<Ref<NSString>, Ref<NSObject>>> entries_;
};
