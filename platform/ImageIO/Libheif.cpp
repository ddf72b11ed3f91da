/*
 * Binds libheif at run time: the first call of libheif() runs load(), and the function table or
 * failure text it returns stays in one static that answers later calls.
 */
#include "ImageIO/Libheif.h"

#include <dlfcn.h>

#include <mutex>

namespace imageio {

namespace {

constexpr const char* soname = "libheif.so.1";

struct Loaded {
    Libheif functions;
    std::string failure;   // empty when loaded
};

Loaded load()
{
    Loaded loaded;
    // Kept open for the rest of the process, as a linked library would be.
    void* library = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        // dlerror() clears its message on reading, so it is called once and the result kept.
        const char* reason = dlerror();
        loaded.failure = std::string("HEIF photos need ") + soname + ": " + (reason ? reason : "it cannot be opened");
        return loaded;
    }
// Returns from load() at the first missing symbol, for example with "libheif.so.1 lacks
// heif_image_release".
#define PELORIN_LIBHEIF_RESOLVE(name)                                                                   \
    loaded.functions.name = reinterpret_cast<decltype(loaded.functions.name)>(dlsym(library, #name)); \
    if (!loaded.functions.name) {                                                                       \
        loaded.failure = std::string(soname) + " lacks " #name;                                         \
        return loaded;                                                                                  \
    }
    PELORIN_LIBHEIF_FUNCTIONS(PELORIN_LIBHEIF_RESOLVE)
#undef PELORIN_LIBHEIF_RESOLVE
    loaded.functions.heif_init(nullptr);
    return loaded;
}

}

const Libheif* libheif(std::string& failure)
{
    static std::once_flag once;
    static Loaded loaded;
    // Concurrent first callers wait here until the table is filled. A returned failure also counts
    // as done, so loading is not retried.
    std::call_once(once, [] { loaded = load(); });
    if (!loaded.failure.empty()) {
        failure = loaded.failure;
        return nullptr;
    }
    // Points into the static: callers may keep it but must not free it.
    return &loaded.functions;
}

}
