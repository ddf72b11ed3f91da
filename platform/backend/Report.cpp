#include "backend/Report.h"

#include <cerrno>
#include <string>
#include <unistd.h>

namespace backend {

void reportError(std::string_view message)
{
    std::string line = program_invocation_short_name;
    line += ": ";
    line += message;
    line += '\n';
    // A single write, so that the line is never split by other output.
    [[maybe_unused]] ssize_t written = ::write(STDERR_FILENO, line.data(), line.size());
}

}
