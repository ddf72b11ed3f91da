/*
 * Turns dlopen and dlsym failures into messages the caller can show.
 */
#include "ImageIO/LazyLibrary.h"

#include <dlfcn.h>

namespace imageio {

void* openLibrary(const char* soname, const char* photos, std::string& failure)
{
    // RTLD_NOW makes a library with unresolved symbols fail here, not in the middle of a decode.
    void* library = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        // dlerror clears its message once read, so it is called a single time.
        const char* reason = dlerror();
        failure = std::string(photos) + " photos need " + soname + ": " + (reason ? reason : "it cannot be opened");
    }
    return library;
}

void* functionOf(void* library, const char* soname, const char* name, std::string& failure)
{
    void* function = dlsym(library, name);
    if (!function)
        failure = std::string(soname) + " lacks " + name;
    return function;
}

}
