/*
 * Makes memory files of a fixed size and fills them with plain writes. A failure at any step gives
 * back an empty descriptor, so memory that is half set up or half filled does not reach the
 * caller.
 */
#include "Sandbox/SharedMemory.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace sandbox {

FileDescriptor sealedMemory(std::size_t size, std::string& failure)
{
    FileDescriptor memory(::memfd_create("pelorin-pixels", MFD_CLOEXEC | MFD_ALLOW_SEALING));
    // The size comes before the seals, which would refuse it afterwards. Writing is not sealed,
    // since the bytes are put in later.
    if (!memory.valid() || ::ftruncate(memory.get(), static_cast<off_t>(size)) != 0 ||
        ::fcntl(memory.get(), F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL) != 0) {
        failure = std::string("no shared memory for the pixels: ") + std::strerror(errno);
        return FileDescriptor();
    }
    return memory;
}

FileDescriptor memoryHolding(const std::uint8_t* bytes, std::size_t size, std::string& failure)
{
    FileDescriptor memory = sealedMemory(size, failure);
    if (memory.valid() && !writeInto(memory.get(), bytes, size, failure))
        return FileDescriptor();
    return memory;
}

bool writeInto(int memory, const std::uint8_t* bytes, std::size_t size, std::string& failure)
{
    std::size_t written = 0;
    // One pwrite may take only part of the bytes, so the loop goes on from where it stopped. A
    // size of 0 writes nothing and succeeds.
    while (written < size) {
        const ssize_t n = ::pwrite(memory, bytes + written, size - written, static_cast<off_t>(written));
        if (n <= 0) {
            failure = std::string("the bytes cannot be written to shared memory: ") + std::strerror(errno);
            return false;
        }
        written += static_cast<std::size_t>(n);
    }
    return true;
}

}
