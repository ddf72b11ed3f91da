/*
 * Opens a module with its symbols resolved at once and kept out of other libraries' lookups, then
 * finds the named function.
 */
#include "backend/ModuleFunction.h"

#include <dlfcn.h>

namespace backend {

void* moduleFunction(const std::string& path, const char* function, std::string& failure)
{
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        failure = dlerror();
        return nullptr;
    }
    void* address = dlsym(module, function);
    if (!address)
        failure = path + " has no " + function;
    return address;
}

}
