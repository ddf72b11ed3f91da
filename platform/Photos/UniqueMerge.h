#pragma once
// Joins two lists of items, keeping the first of those that share a key, in
// time linear in the items: each item's key is asked for once.

#include <string>
#include <unordered_set>
#include <vector>

namespace photos {

template <typename Item, typename KeyOf>
void appendUnseen(std::vector<Item>& into, std::vector<Item> from, KeyOf keyOf)
{
    std::unordered_set<std::string> seen;
    seen.reserve(into.size() + from.size());
    std::vector<Item> joined;
    joined.reserve(into.size() + from.size());
    for (std::vector<Item>* items : {&into, &from})
        for (Item& item : *items)
            if (seen.insert(keyOf(item)).second)
                joined.push_back(std::move(item));
    into = std::move(joined);
}

}
