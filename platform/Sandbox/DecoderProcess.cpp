/*
 * Starts a decoder program on one end of a sequenced-packet socket pair, trades messages with it,
 * bounds its memory and puts its end into words. start() hands back the running child; send() and
 * receive() then serve until one of them fails. A failure goes through endingReason(), which waits
 * for the child, killing it first if it is late, and sets reaped_. After that both calls refuse at
 * once and the destructor has nothing left to kill.
 */
#include "Sandbox/DecoderProcess.h"

#include "Sandbox/DecoderExit.h"
#include "Sandbox/SocketMessages.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace sandbox {

namespace {

std::string signalName(int signal)
{
    // sigabbrev_np() gives the name without its prefix, "SEGV" for SIGSEGV, and null for a number
    // it has no name for.
    const char* name = ::sigabbrev_np(signal);
    return name ? std::string("SIG") + name : "signal " + std::to_string(signal);
}

int millisecondsUntil(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    // A deadline already past gives 0, so poll() looks once and returns; a negative number would
    // make it wait without end. The upper bound, about 12 days in milliseconds, keeps the cast
    // within an int.
    return static_cast<int>(std::clamp<long long>(left, 0, 1 << 30));
}

std::string mebibytes(std::uint64_t bytes)
{
    return std::to_string(bytes >> 20) + " MiB";
}

}

std::string describeEnding(int status, std::uint64_t memoryLimit)
{
    if (WIFSIGNALED(status)) {
        const int signal = WTERMSIG(status);
        std::string reason = "the decoder was killed by signal " + signalName(signal);
        if (signal == SIGSYS)
            reason += " (a forbidden system call)";
        else if (signal == SIGSEGV || signal == SIGBUS || signal == SIGILL || signal == SIGFPE || signal == SIGABRT)
            reason += " (it crashed)";
        else if (signal == SIGKILL)
            reason += " (not by the program: the system may have run out of memory)";
        return reason;
    }
    if (WIFEXITED(status)) {
        switch (WEXITSTATUS(status)) {
        case decoderOutOfMemory:
            return "the decoder ran out of its memory (" + mebibytes(memoryLimit) + ")";
        case decoderCannotConfine:
            return "the decoder could not be confined";
        case decoderProtocolFault:
            return "the decoder was sent what it does not understand";
        default:
            return "the decoder ended (exit status " + std::to_string(WEXITSTATUS(status)) + ")";
        }
    }
    return "the decoder ended";
}

std::unique_ptr<DecoderProcess> DecoderProcess::start(const std::string& executable, bool allowFaults,
                                                      std::uint64_t memoryCap, std::string& failure)
{
    int ends[2];
    // Both ends close on exec, so the decoder keeps only the copy that the dup2 action makes at
    // decoderSocket. If it also inherited the program's end, it would hold its own peer open and
    // could not see the program go.
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) {
        failure = std::string("no socket for a decoder: ") + std::strerror(errno);
        return nullptr;
    }
    FileDescriptor ours(ends[0]);
    FileDescriptor theirs(ends[1]);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, theirs.get(), decoderSocket);
    // posix_spawn() takes pointers to writable characters, so the words are copied into strings
    // that outlive the call. Without faults the list simply ends at its first null, after the
    // program's name.
    std::string program = executable;
    std::string option = "--allow-test-faults";
    char* arguments[] = {program.data(), allowFaults ? option.data() : nullptr, nullptr};
    pid_t pid = -1;
    // The error number is the return value, not errno, which is why the message below is made from
    // it.
    const int error = ::posix_spawn(&pid, executable.c_str(), &actions, nullptr, arguments, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        failure = "the decoder " + executable + " cannot be started: " + std::strerror(error);
        return nullptr;
    }
    FileDescriptor exited(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
    std::unique_ptr<DecoderProcess> process(new DecoderProcess(pid, std::move(ours), std::move(exited)));
    // Soft and hard limit both start at the cap. limitMemory() later moves only the soft one, and
    // never past the hard one.
    const rlimit cap{memoryCap, memoryCap};
    if (decoderMemoryBounded)
        ::prlimit(pid, RLIMIT_DATA, &cap, nullptr);
    process->memoryLimit_ = memoryCap;
    return process;
}

DecoderProcess::DecoderProcess(pid_t pid, FileDescriptor socket, FileDescriptor exited)
    : pid_(pid), socket_(std::move(socket)), exited_(std::move(exited))
{
}

DecoderProcess::~DecoderProcess()
{
    end();
}

void DecoderProcess::end()
{
    // Once the child has been waited for, its pid may belong to another process, which a second
    // kill would hit.
    if (reaped_)
        return;
    ::kill(pid_, SIGKILL);
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    reaped_ = true;
}

void DecoderProcess::limitMemory(std::uint64_t bytes)
{
    rlimit limit{};
    if (!decoderMemoryBounded || ::prlimit(pid_, RLIMIT_DATA, nullptr, &limit) != 0)
        return;
    // A request for more than the hard limit is cut to it: 1500 MiB under a cap of 1024 MiB
    // becomes 1024 MiB. memoryLimit_ takes the value actually set, since describeEnding() names it
    // when memory runs out.
    limit.rlim_cur = std::min<rlim_t>(bytes, limit.rlim_max);
    if (::prlimit(pid_, RLIMIT_DATA, &limit, nullptr) == 0)
        memoryLimit_ = limit.rlim_cur;
}

std::string DecoderProcess::endingReason(Clock::time_point deadline, bool timedOut)
{
    // A broken socket can be noticed a moment before the process has ended, so it is given until
    // the deadline. Each turn of the loop works out the time left afresh, so interruptions do not
    // lengthen the wait.
    if (!timedOut && exited_.valid()) {
        pollfd exit{exited_.get(), POLLIN, 0};
        while (::poll(&exit, 1, millisecondsUntil(deadline)) < 0 && errno == EINTR) {
        }
        timedOut = !(exit.revents & POLLIN);
    }
    if (timedOut)
        ::kill(pid_, SIGKILL);
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    reaped_ = true;
    // The status would show the SIGKILL sent just above, which describeEnding() would put down to
    // the system's lack of memory.
    if (timedOut)
        return "the decoder took too long";
    return describeEnding(status, memoryLimit_);
}

bool DecoderProcess::send(const std::vector<std::uint8_t>& message, int descriptor, std::string& failure)
{
    if (reaped_) {
        failure = "the decoder has ended";
        return false;
    }
    // The socket's own error is dropped: how the process ended says more.
    std::string ignored;
    if (sendMessage(socket_.get(), message, descriptor, ignored))
        return true;
    // It has gone, or is going: say why, once it has.
    failure = endingReason(Clock::now() + std::chrono::seconds(1), false);
    return false;
}

bool DecoderProcess::receive(std::vector<std::uint8_t>& reply, Clock::time_point deadline, std::string& failure)
{
    if (reaped_) {
        failure = "the decoder has ended";
        return false;
    }
    // The second entry is there only to wake poll() when the process ends; its result is not read.
    pollfd waits[2] = {{socket_.get(), POLLIN, 0}, {exited_.get(), POLLIN, 0}};
    for (;;) {
        const int ready = ::poll(waits, exited_.valid() ? 2 : 1, millisecondsUntil(deadline));
        if (ready < 0 && errno == EINTR)
            continue;
        // Zero means the deadline passed. An error other than an interruption is treated the same
        // way, so the decoder is killed.
        if (ready <= 0) {
            failure = endingReason(deadline, true);
            return false;
        }
        break;
    }
    // A reply is taken even from a decoder that ended just after sending it.
    std::string ignored;
    if ((waits[0].revents & POLLIN) && receiveMessage(socket_.get(), reply, nullptr, ignored) == Received::message)
        return true;
    failure = endingReason(deadline, false);
    return false;
}

}
