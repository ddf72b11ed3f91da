#include "Sandbox/decoder/TestFaults.h"

#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace sandbox {

void commitFault(Fault fault)
{
    switch (fault) {
    case Fault::none:
        return;
    case Fault::crash: {
        // A write into the unmapped first page, as a decoder's fault would
        // make (past null itself, which a sanitized build checks for first).
        volatile std::uintptr_t unmapped = 64;
        *reinterpret_cast<volatile int*>(unmapped) = 0;
        break;
    }
    case Fault::forbiddenCall:
        // What a decoder taken over would do first: open a file of the user's.
        ::syscall(SYS_openat, AT_FDCWD, "/etc/passwd", O_RDONLY);
        break;
    case Fault::memory: {
        // Every page written, so that the memory is really taken.
        std::vector<std::unique_ptr<char[]>> blocks;
        for (;;) {
            blocks.emplace_back(new char[std::size_t{16} << 20]);
            std::memset(blocks.back().get(), 1, std::size_t{16} << 20);
        }
    }
    case Fault::hang:
        for (;;) {
            timespec second{1, 0};
            ::nanosleep(&second, nullptr);
        }
    }
    ::_exit(1);
}

}
