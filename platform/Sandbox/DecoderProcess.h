#pragma once
// Platform-only: one decoder process, as the program holds it: started from
// the program's own install, spoken to over its socket, and ended (killed
// and reaped) when its holder lets it go.

#include "Foundation/FileDescriptor.h"
#include "Sandbox/SanitizedBuild.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

namespace sandbox {

using Clock = std::chrono::steady_clock;

// AddressSanitizer's shadow memory is terabytes of data by the kernel's
// count: in a build with it, no decoder's memory is bounded.
inline constexpr bool decoderMemoryBounded = !sanitizedBuild;

class DecoderProcess {
public:
    // None with the reason when it cannot be started. `allowFaults`: test-only
    // (DecoderProtocol.h's Fault). `memoryCap`: the most memory it may ever
    // take, whatever a request lets it have.
    static std::unique_ptr<DecoderProcess> start(const std::string& executable, bool allowFaults,
                                                 std::uint64_t memoryCap, std::string& failure);
    ~DecoderProcess();
    DecoderProcess(const DecoderProcess&) = delete;
    DecoderProcess& operator=(const DecoderProcess&) = delete;

    // The memory (its data: heap, mappings of its own) the next request may take.
    void limitMemory(std::uint64_t bytes);
    std::uint64_t memoryLimit() const { return memoryLimit_; }

    // Sends the message (and the descriptor, -1 for none); waits for the
    // next reply until `deadline`. False with why the decoder failed when it
    // died or took too long: it is then ended, and of no more use.
    bool send(const std::vector<std::uint8_t>& message, int descriptor, std::string& failure);
    bool receive(std::vector<std::uint8_t>& reply, Clock::time_point deadline, std::string& failure);

    pid_t pid() const { return pid_; }

private:
    DecoderProcess(pid_t pid, FileDescriptor socket, FileDescriptor exited);
    // Why it ended, once it has; killed first when it has not by `deadline`.
    std::string endingReason(Clock::time_point deadline, bool timedOut);
    void end();

    pid_t pid_;
    FileDescriptor socket_;
    FileDescriptor exited_;   // readable once the process has ended (a pidfd)
    bool reaped_ = false;
    std::uint64_t memoryLimit_ = 0;
};

// Why a process whose wait status this is ended, in words for a log line.
std::string describeEnding(int status, std::uint64_t memoryLimit);

}
