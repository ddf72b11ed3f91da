/*
 * Looks up the window module's opener by its exported name, calls it with the settings, and wraps
 * the raw pointer it returns.
 */
#include "backend/WindowModule.h"

#include "backend/ModuleFunction.h"

namespace backend {

std::unique_ptr<Backend> openWindow(const std::string& moduleFolder, const WindowSettings& settings,
                                    std::string& failure)
{
    using Opener = Backend* (*)(const WindowSettings&, std::string&);
    auto open = reinterpret_cast<Opener>(
        moduleFunction(moduleFolder + "/" + windowModuleName, "pelorinOpenWindow", failure));
    if (!open) {
        failure = "cannot open a window: " + failure;
        return nullptr;
    }
    // Ownership passes to the caller here; a null from the opener becomes an empty pointer, with
    // the opener's own reason in `failure`.
    return std::unique_ptr<Backend>(open(settings, failure));
}

}
