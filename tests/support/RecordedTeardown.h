#pragma once
// Objects that note their name in one list when they are torn down, so that a
// test sees in which order an owner gives up what it holds:
//
//     using RecordedWindow = RecordedTeardown<UIWindow, "window">;

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

// The names, in the order of the teardowns; a test clears it before it starts.
inline std::vector<std::string> teardowns;

// A name as a template argument.
template <std::size_t size>
struct TeardownName {
    constexpr TeardownName(const char (&name)[size]) { std::copy_n(name, size, text); }
    char text[size];
};

template <class Base, TeardownName name>
class RecordedTeardown : public Base {
protected:
    ~RecordedTeardown() override { teardowns.push_back(name.text); }
};
