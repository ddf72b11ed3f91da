#pragma once
// A function of a module of the program's own, opened at run time so that the
// libraries the module needs are loaded only by the runs that use it. An
// opened module stays loaded to the end of the process: libraries it brings
// may register types or handlers that must not vanish under their users.

#include <string>

namespace backend {

// The address of `function` in the module at `path` (opened once, however
// often asked), or none with dlerror's reason, or the missing function's
// name, in `failure`.
void* moduleFunction(const std::string& path, const char* function, std::string& failure);

}
