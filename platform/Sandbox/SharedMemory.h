#pragma once
// Platform-only: memory shared with a decoder process (a memfd): the
// program makes it of the size it worked out, sealed so that the decoder
// can neither shrink it (which would fault the program's mapping) nor grow
// it.

#include "Foundation/FileDescriptor.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace sandbox {

// None with the reason.
FileDescriptor sealedMemory(std::size_t size, std::string& failure);
// Such memory holding a copy of `size` bytes; none with the reason.
FileDescriptor memoryHolding(const std::uint8_t* bytes, std::size_t size, std::string& failure);
// The bytes written from the start of the memory. Written rather than
// mapped: the kernel fills the memory's pages as it goes, where a mapping
// would take a fault for each. False with the reason.
bool writeInto(int memory, const std::uint8_t* bytes, std::size_t size, std::string& failure);

}
