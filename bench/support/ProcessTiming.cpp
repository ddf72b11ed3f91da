/*
 * Starts a command with posix_spawn, waits for its end and gives back its wall time, CPU time,
 * peak memory and exit status. timeProcess() leaves a nonzero status to its caller;
 * timeSuccessfulProcess() turns it into an exception. The argument and environment arrays point
 * into the caller's strings, which have to stay alive through the call.
 */
#include "ProcessTiming.h"

#include "Stopwatch.h"

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <fcntl.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

extern char** environ;

namespace bench {

namespace {

double seconds(const timeval& time)
{
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) * 1e-6;
}

class SilencedOutput {
public:
    SilencedOutput()
    {
        posix_spawn_file_actions_init(&actions_);
        posix_spawn_file_actions_addopen(&actions_, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        // Comes after the open, since it copies what standard output is by then: /dev/null.
        posix_spawn_file_actions_adddup2(&actions_, STDOUT_FILENO, STDERR_FILENO);
    }
    ~SilencedOutput() { posix_spawn_file_actions_destroy(&actions_); }
    SilencedOutput(const SilencedOutput&) = delete;
    SilencedOutput& operator=(const SilencedOutput&) = delete;
    const posix_spawn_file_actions_t* get() const { return &actions_; }

private:
    posix_spawn_file_actions_t actions_;
};

}

ProcessTiming timeProcess(const std::vector<std::string>& command, const std::vector<std::string>& settings)
{
    // The argument vector and the environment are built before the clock starts.
    std::vector<char*> arguments;
    for (const std::string& argument : command)
        arguments.push_back(const_cast<char*>(argument.c_str()));
    arguments.push_back(nullptr);
    std::vector<char*> environment;
    // Ahead of the inherited variables, so that a lookup taking the first match, as glibc's getenv
    // does, finds the setting.
    for (const std::string& setting : settings)
        environment.push_back(const_cast<char*>(setting.c_str()));
    for (char** inherited = environ; *inherited; ++inherited)
        environment.push_back(*inherited);
    environment.push_back(nullptr);
    const SilencedOutput output;

    ProcessTiming timing;
    const Stopwatch stopwatch;
    pid_t child = 0;
    // Takes arguments[0] as a path, without a search of PATH, so command needs at least that
    // entry. The error comes back as the result, not in errno.
    const int failure = posix_spawn(&child, arguments[0], output.get(), nullptr, arguments.data(), environment.data());
    if (failure != 0)
        throw std::runtime_error("cannot start " + command[0] + ": " + std::strerror(failure));
    int status = 0;
    rusage usage{};
    // A signal can interrupt the wait, which is then taken up again. wait4 gives the usage of this
    // child, where getrusage would add up the children waited for so far.
    while (wait4(child, &status, 0, &usage) < 0) {
        if (errno != EINTR)
            throw std::runtime_error("cannot wait for " + command[0] + ": " + std::strerror(errno));
    }
    timing.wallSeconds = stopwatch.elapsedSeconds();
    timing.cpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    timing.peakResidentKilobytes = usage.ru_maxrss;
    // exit(3) gives 3; an end by a signal gives -1.
    timing.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return timing;
}

ProcessTiming timeSuccessfulProcess(const std::string& name, const std::vector<std::string>& command,
                                    const std::vector<std::string>& settings)
{
    const ProcessTiming timing = timeProcess(command, settings);
    if (timing.exitStatus != 0) {
        std::string line;
        for (const std::string& argument : command)
            line += argument + " ";
        throw std::runtime_error(name + " failed (status " + std::to_string(timing.exitStatus) +
                                 "); run it by hand: " + line);
    }
    return timing;
}

}
