#pragma once
// A codec's library opened with dlopen when a photo first needs it, and kept
// open for the rest of the process, as a linked library would be; its
// functions are looked up by name into a table of pointers.

#include <string>

namespace imageio {

// None, with the reason (which names the photos that need it), when the
// library cannot be opened.
void* openLibrary(const char* soname, const char* photos, std::string& failure);
// The function `name` of the library, or none with the reason.
void* functionOf(void* library, const char* soname, const char* name, std::string& failure);

}

// Fills `table`'s pointer `name` from `library`; returns from the function
// it is used in, with `failure` set, when the library lacks it.
#define PELORIN_RESOLVE_FUNCTION(table, library, soname, name, failure)                            \
    table.name = reinterpret_cast<decltype(table.name)>(imageio::functionOf(library, soname, #name, failure)); \
    if (!table.name)                                                                                \
        return false;
