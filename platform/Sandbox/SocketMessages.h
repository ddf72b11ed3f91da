#pragma once
// One message over a socket of sequenced packets, with at most one file
// descriptor passed beside it (SCM_RIGHTS).

#include "Foundation/FileDescriptor.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace sandbox {

// The longest message either side takes.
constexpr std::size_t maxMessageBytes = 64 << 10;

// False with the reason when the message could not be sent whole (the other
// end gone, say); never raises SIGPIPE. `descriptor` -1 for none.
bool sendMessage(int socket, const std::vector<std::uint8_t>& bytes, int descriptor, std::string& failure);

enum class Received { message, ended, failed };
// The next message, and the descriptor sent with it when `descriptor` is
// given (any other, or more than one, is closed at once). `ended` when the
// other end closed its socket; `failed` with the reason for a message too
// long or a failed read.
Received receiveMessage(int socket, std::vector<std::uint8_t>& bytes, FileDescriptor* descriptor,
                        std::string& failure);

}
