#include "Foundation/ProgramModule.h"

#include "Foundation/NSBundle.h"
#include "backend/ModuleFunction.h"

void* programModuleFunction(const char* module, const char* function, std::string& failure)
{
    if (void* found =
            backend::moduleFunction(NSBundle::mainBundle()->bundlePath() + "/" + module, function, failure))
        return found;
    return backend::moduleFunction(module, function, failure);
}
