// Mesa unloads its driver when the last EGL display goes. What the driver
// holds in its own globals until then reads as leaked afterwards, with no
// module left to name it in a suppression. Opened here once more, never to be
// closed, the driver stays loaded for the life of the process, and the leak
// checker sees its memory as held.

#include <dlfcn.h>

namespace {

[[maybe_unused]] void* const driver = dlopen(MESA_SOFTWARE_DRIVER, RTLD_NOW | RTLD_NODELETE);

}
