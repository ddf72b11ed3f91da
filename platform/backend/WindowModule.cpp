#include "backend/WindowModule.h"

#include <dlfcn.h>

namespace backend {

std::unique_ptr<Backend> openWindow(const std::string& moduleFolder, const WindowSettings& settings,
                                    std::string& failure)
{
    const std::string path = moduleFolder + "/" + windowModuleName;
    // The module stays loaded for the rest of the process: the libraries that
    // SDL loads may keep handlers that must not vanish under them.
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        failure = std::string("cannot open a window: ") + dlerror();
        return nullptr;
    }
    using Opener = Backend* (*)(const WindowSettings&, std::string&);
    auto open = reinterpret_cast<Opener>(dlsym(module, "pelorinOpenWindow"));
    if (!open) {
        failure = "cannot open a window: " + path + " has no pelorinOpenWindow";
        return nullptr;
    }
    return std::unique_ptr<Backend>(open(settings, failure));
}

}
