#pragma once
// What a decoder process gives up before it reads a byte of a photo. Once
// confined it can read and write the descriptors it holds, map memory,
// start threads, wait and tell the time, and end; any other system call
// (opening a file, a socket, starting a program, tracing one, ...) has the
// kernel kill it. Libraries it would open later must be open before.

#include <string>

namespace sandbox {

// While the process is still one thread: root's capabilities given up (a
// decoder started by root keeps uid 0 and nothing else), no new privileges, no core
// dumps nor tracing by others, and a user, network and mount namespace of
// its own where the kernel lets it have them (quietly none where it does
// not: the filter is the wall that is always there).
bool leaveHost(std::string& failure);
// The system call filter, once the libraries are loaded.
bool loadSystemCallFilter(std::string& failure);

}
