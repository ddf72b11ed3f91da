/*
 * Sends and receives whole messages, one system call for each, with a descriptor carried beside
 * the bytes as control data. Both ways retry when a signal interrupts the call. The receiver wraps
 * every descriptor that arrives in an owner before it judges the message, so that none is left
 * open by an early return.
 */
#include "Sandbox/SocketMessages.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <sys/socket.h>

namespace sandbox {

bool sendMessage(int socket, const std::vector<std::uint8_t>& bytes, int descriptor, std::string& failure)
{
    iovec part{const_cast<std::uint8_t*>(bytes.data()), bytes.size()};
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    // With no descriptor the control fields stay zero, and the message carries bytes alone.
    if (descriptor >= 0) {
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        cmsghdr* header = CMSG_FIRSTHDR(&message);
        header->cmsg_level = SOL_SOCKET;
        header->cmsg_type = SCM_RIGHTS;
        header->cmsg_len = CMSG_LEN(sizeof(int));
        std::memcpy(CMSG_DATA(header), &descriptor, sizeof(int));
    }
    ssize_t sent = 0;
    do
        sent = ::sendmsg(socket, &message, MSG_NOSIGNAL);
    while (sent < 0 && errno == EINTR);
    if (sent < 0) {
        failure = std::strerror(errno);
        return false;
    }
    if (static_cast<std::size_t>(sent) != bytes.size()) {
        failure = "the message was cut short";
        return false;
    }
    return true;
}

namespace {

// Takes every descriptor that came with the message: the first into
// `wanted`, when there is a place for it; the others are closed.
void takeDescriptors(msghdr& message, FileDescriptor* wanted)
{
    for (cmsghdr* header = CMSG_FIRSTHDR(&message); header; header = CMSG_NXTHDR(&message, header)) {
        if (header->cmsg_level != SOL_SOCKET || header->cmsg_type != SCM_RIGHTS)
            continue;
        // The length counts the control header too: where that takes 16 bytes, a length of 24
        // means (24 - 16) / 4 = 2 descriptors.
        const std::size_t count = (header->cmsg_len - CMSG_LEN(0)) / sizeof(int);
        for (std::size_t i = 0; i < count; ++i) {
            int fd = -1;
            std::memcpy(&fd, CMSG_DATA(header) + i * sizeof(int), sizeof(int));
            // Owned from here on: one that is not moved into `wanted` closes at the end of this
            // turn.
            FileDescriptor received(fd);
            if (wanted && !wanted->valid())
                *wanted = std::move(received);
        }
    }
}

}

Received receiveMessage(int socket, std::vector<std::uint8_t>& bytes, FileDescriptor* descriptor,
                        std::string& failure)
{
    // Only a received message trims this to its length; after `ended` or `failed` the buffer keeps
    // its full size and holds nothing to use.
    bytes.resize(maxMessageBytes);
    iovec part{bytes.data(), bytes.size()};
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    // Room for a few, so that a sender of more than one loses them all here.
    alignas(cmsghdr) char control[CMSG_SPACE(4 * sizeof(int))] = {};
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    ssize_t got = 0;
    do
        got = ::recvmsg(socket, &message, MSG_CMSG_CLOEXEC);
    while (got < 0 && errno == EINTR);
    if (got < 0) {
        failure = std::strerror(errno);
        return Received::failed;
    }
    takeDescriptors(message, descriptor);
    // An empty read alone is not enough: an empty message that brought a descriptor still has
    // control data, and counts as a message.
    if (got == 0 && message.msg_controllen == 0)
        return Received::ended;
    // Either the bytes or the control data did not fit, so a descriptor already taken is dropped
    // along with the message.
    if (message.msg_flags & (MSG_TRUNC | MSG_CTRUNC)) {
        failure = "a message longer than any the protocol has";
        if (descriptor)
            *descriptor = FileDescriptor();
        return Received::failed;
    }
    bytes.resize(static_cast<std::size_t>(got));
    return Received::message;
}

}
