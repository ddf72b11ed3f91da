/*
 * Finds resource files beside the running executable or in any given folder. The main bundle is
 * built once, on first use, and is kept by a function-local static, so callers borrow the pointer.
 * It alone gets a program-specific folder, which lookups try before the shared one.
 */
#include "Foundation/NSBundle.h"

#include <filesystem>
#include <system_error>

NSBundle* NSBundle::mainBundle()
{
    static Ref<NSBundle> main = [] {
        std::error_code error;
        std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
        // With no readable link the working directory stands in, and no program-specific folder is
        // set.
        if (error)
            return bundleWithPath(".");
        Ref<NSBundle> bundle = bundleWithPath(executable.parent_path().string());
        bundle->ownResources_ = executable.filename().string() + ".resources";
        return bundle;
    }();
    return main;
}

Ref<NSBundle> NSBundle::bundleWithPath(const std::string& path)
{
    Ref<NSBundle> bundle = alloc<NSBundle>();
    bundle->path_ = path;
    return bundle;
}

std::string NSBundle::pathForResource(const std::string& name, const std::string& type) const
{
    const std::string file = type.empty() ? name : name + "." + type;
    if (!ownResources_.empty()) {
        std::filesystem::path own = std::filesystem::path(path_) / ownResources_ / file;
        std::error_code error;
        if (std::filesystem::exists(own, error))
            return own.string();
    }
    // Returned without checking that the file exists, so callers must cope with a path that cannot
    // be opened.
    return (std::filesystem::path(path_) / file).string();
}
