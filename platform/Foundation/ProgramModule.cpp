#include "Foundation/ProgramModule.h"

#include "Foundation/NSBundle.h"
#include "backend/ModuleFunction.h"

#include <dlfcn.h>

#include <cstddef>
#include <vector>

namespace {

// The folders the dynamic loader would search for a library the program
// needs (its RUNPATH among them). dlopen by a bare name is not the same: it
// searches its caller's path, and with a sanitizer its caller is the
// sanitizer's runtime, which intercepts it.
std::vector<std::string> programSearchPath()
{
    std::vector<std::string> folders;
    void* program = dlopen(nullptr, RTLD_LAZY);
    Dl_serinfo size{};
    if (!program || dlinfo(program, RTLD_DI_SERINFOSIZE, &size) != 0)
        return folders;
    std::vector<std::max_align_t> storage(size.dls_size / sizeof(std::max_align_t) + 1);
    auto* information = reinterpret_cast<Dl_serinfo*>(storage.data());
    *information = size;
    if (dlinfo(program, RTLD_DI_SERINFO, information) != 0)
        return folders;
    for (unsigned i = 0; i < information->dls_cnt; ++i)
        folders.emplace_back(information->dls_serpath[i].dls_name);
    return folders;
}

}

void* programModuleFunction(const char* module, const char* function, std::string& failure)
{
    std::vector<std::string> folders = programSearchPath();
    folders.insert(folders.begin(), NSBundle::mainBundle()->bundlePath());
    std::string besideTheProgram;
    for (const std::string& folder : folders) {
        if (void* found = backend::moduleFunction(folder + "/" + module, function, failure))
            return found;
        if (besideTheProgram.empty())
            besideTheProgram = failure;
    }
    // Said of the module beside the program, where an installed one is.
    failure = besideTheProgram;
    return nullptr;
}
