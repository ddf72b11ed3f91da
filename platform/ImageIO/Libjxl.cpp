/*
 * Opens libjxl and its thread pool on first use and hands out pointers to their function tables.
 * Both accessors go through loaded(), whose first call does the work while other threads wait;
 * later calls see the same result. The pool is tried only once the decoder library has loaded.
 */
#include "ImageIO/Libjxl.h"

#include "ImageIO/LazyLibrary.h"

#include <mutex>

namespace imageio {

namespace {

// The build names the files of the library it compiled against.
constexpr const char* soname = PELORIN_LIBJXL_SONAME;
constexpr const char* threadsSoname = PELORIN_LIBJXL_THREADS_SONAME;

struct Loaded {
    Libjxl functions;
    std::string failure;   // empty when loaded
    LibjxlThreads threads;
    bool threadsLoaded = false;
};

bool loadLibrary(Loaded& loaded)
{
    void* library = openLibrary(soname, "JPEG XL", loaded.failure);
    if (!library)
        return false;
#define PELORIN_LIBJXL_RESOLVE(name) PELORIN_RESOLVE_FUNCTION(loaded.functions, library, soname, name, loaded.failure)
    PELORIN_LIBJXL_FUNCTIONS(PELORIN_LIBJXL_RESOLVE)
#undef PELORIN_LIBJXL_RESOLVE
    return true;
}

bool loadThreads(Loaded& loaded)
{
    // Kept apart from loaded.failure: libjxl() takes any text there as a failed load, and a
    // missing pool must not cost the decoder.
    std::string failure;
    void* library = openLibrary(threadsSoname, "JPEG XL", failure);
    if (!library)
        return false;
#define PELORIN_LIBJXL_RESOLVE(name) PELORIN_RESOLVE_FUNCTION(loaded.threads, library, threadsSoname, name, failure)
    PELORIN_LIBJXL_THREADS_FUNCTIONS(PELORIN_LIBJXL_RESOLVE)
#undef PELORIN_LIBJXL_RESOLVE
    return true;
}

const Loaded& loaded()
{
    static std::once_flag once;
    static Loaded loaded;
    // A failed load returns normally, which also sets the flag, so it is not tried again and its
    // reason stays for later callers.
    std::call_once(once, [] {
        if (loadLibrary(loaded))
            loaded.threadsLoaded = loadThreads(loaded);
    });
    return loaded;
}

}

const Libjxl* libjxl(std::string& failure)
{
    const Loaded& library = loaded();
    if (!library.failure.empty()) {
        failure = library.failure;
        return nullptr;
    }
    return &library.functions;
}

const LibjxlThreads* libjxlThreads()
{
    const Loaded& library = loaded();
    return library.failure.empty() && library.threadsLoaded ? &library.threads : nullptr;
}

}
