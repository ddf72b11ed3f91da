#pragma once
// Platform-only: a function of one of the program's own modules, which sit
// beside the program, as installed and in the build folder; a program built
// elsewhere in the build folder (a test, a benchmark) finds them on the
// search path its build gave it. Each module is opened once, on first use,
// and stays (backend/ModuleFunction.h).

#include <string>

// None, with dlerror's reason or the missing function's name in `failure`,
// when the module cannot be opened or lacks the function.
void* programModuleFunction(const char* module, const char* function, std::string& failure);
