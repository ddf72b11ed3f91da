/*
 * Loads libheif on first use and gives later callers the same function table or the same failure.
 */
#include "ImageIO/Libheif.h"

#include "ImageIO/LazyLibrary.h"

#include <mutex>

namespace imageio {

namespace {

constexpr const char* soname = "libheif.so.1";

struct Loaded {
    Libheif functions;
    std::string failure;   // empty when loaded
};

bool load(Loaded& loaded)
{
    void* library = openLibrary(soname, "HEIF and AVIF", loaded.failure);
    if (!library)
        return false;
#define PELORIN_LIBHEIF_RESOLVE(name) PELORIN_RESOLVE_FUNCTION(loaded.functions, library, soname, name, loaded.failure)
    // Returns from load at the first missing function, so heif_init runs only with a full table.
    PELORIN_LIBHEIF_FUNCTIONS(PELORIN_LIBHEIF_RESOLVE)
#undef PELORIN_LIBHEIF_RESOLVE
    loaded.functions.heif_init(nullptr);
    return true;
}

}

const Libheif* libheif(std::string& failure)
{
    static std::once_flag once;
    static Loaded loaded;
    // The result is dropped because the failure text records it; a failed load is not retried.
    std::call_once(once, [] { load(loaded); });
    if (!loaded.failure.empty()) {
        failure = loaded.failure;
        return nullptr;
    }
    return &loaded.functions;
}

}
