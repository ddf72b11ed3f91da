/*
 * A small string-keyed dictionary kept as a list of pairs in insertion order. Lookups walk the
 * list, so their cost grows with the number of entries.
 */
#include "Foundation/NSDictionary.h"

#include <stdexcept>

Ref<NSDictionary> NSDictionary::dictionary()
{
    return alloc<NSDictionary>();
}

Ref<NSDictionary> NSDictionary::fromValuesAndKeys(const std::vector<NSObject*>& items)
{
    Ref<NSDictionary> dictionary = alloc<NSDictionary>();
    // Items run value first, then key, and a null value ends the list. A last value without a key
    // is dropped.
    for (std::size_t i = 0; i + 1 < items.size() && items[i]; i += 2) {
        auto* key = dynamic_cast<NSString*>(items[i + 1]);
        // A null key fails the cast too, and so throws.
        if (!key)
            throw std::invalid_argument("dictionaryWithObjectsAndKeys: every key must be a string");
        dictionary->entries_.emplace_back(Ref<NSString>(key), Ref<NSObject>(items[i]));
    }
    return dictionary;
}

// Duplicate keys are all stored, and the earliest wins here. The result is borrowed from the
// dictionary.
NSObject* NSDictionary::objectForKey(const NSString* key) const
{
    for (const auto& [entryKey, value] : entries_)
        if (entryKey->isEqualToString(key))
            return value;
    return nullptr;
}
