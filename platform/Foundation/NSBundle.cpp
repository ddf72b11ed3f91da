#include "Foundation/NSBundle.h"

#include <filesystem>
#include <system_error>

NSBundle* NSBundle::mainBundle()
{
    static Ref<NSBundle> main = [] {
        std::error_code error;
        std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
        return bundleWithPath(error ? std::string(".") : executable.parent_path().string());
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
    return (std::filesystem::path(path_) / (type.empty() ? name : name + "." + type)).string();
}
