/*
 * Builds each line whole in memory, prefix first, then hands it straight to the descriptor, with
 * no stdio buffer and no lock between threads.
 */
#include "Foundation/NSLog.h"

#include "Foundation/Report.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <string>
#include <unistd.h>

namespace {

std::string logPrefix()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
    char prefix[128];
    // Division drops the rest of the nanoseconds: 123999999 prints as .123.
    std::snprintf(prefix, sizeof prefix, "%s.%03ld %s[%ld] ", stamp, now.tv_nsec / 1000000L,
                  program_invocation_short_name, static_cast<long>(getpid()));
    return prefix;
}

void writeWhole(int fd, const std::string& text)
{
    std::size_t written = 0;
    while (written < text.size()) {
        ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        // Gives up quietly; retrying a write that took nothing could loop forever.
        if (n <= 0)
            return;
        written += static_cast<std::size_t>(n);
    }
}

}

void NSLog(const char* format, ...)
{
    std::va_list args;
    va_start(args, format);
    std::va_list sizing;
    // Measuring uses up a va_list, so the second pass needs one of its own.
    va_copy(sizing, args);
    int length = std::vsnprintf(nullptr, 0, format, sizing);
    va_end(sizing);

    std::string message;
    if (length > 0) {
        // vsnprintf also writes a terminating null: "abc" measures 3, gets 4 bytes and is cut back
        // to 3. A negative length, a formatting error, leaves the message empty.
        message.resize(static_cast<std::size_t>(length) + 1);
        std::vsnprintf(message.data(), message.size(), format, args);
        message.resize(static_cast<std::size_t>(length));
    }
    va_end(args);
    // What a message holds from outside (a file's name) stays on its line
    // and sends the terminal nothing.
    std::string line = logPrefix() + foundation::escaped(message) + '\n';
    // One write per line, so lines from this process never interleave.
    writeWhole(STDERR_FILENO, line);
}

void logAbout(const std::string& name, const std::string& what)
{
    // Passed as arguments, so a percent sign in a name is not read as a format.
    NSLog("%s: %s", name.c_str(), what.c_str());
}
