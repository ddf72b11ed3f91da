#pragma once
// The decoder's end of its socket pair (descriptor 3): one request in, one
// reply out. The decoder ends when the program has gone, and when it sends
// what the protocol does not have.

#include "Foundation/FileDescriptor.h"
#include "Sandbox/DecoderProtocol.h"

#include <cstdint>
#include <vector>

namespace sandbox {

// Ends the process at once, without the exit handlers: a sanitizer's leak
// check at exit would make system calls the filter forbids.
[[noreturn]] void endDecoder(int status);

void sendReply(const std::vector<std::uint8_t>& reply);
// The next request, and the descriptor that must come with it where
// `descriptor` is given (one that comes otherwise is closed).
Request nextRequest(FileDescriptor* descriptor);

}
