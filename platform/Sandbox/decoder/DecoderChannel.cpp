/*
 * Exchanges messages on the decoder's socket and turns each way the exchange can stop into an exit
 * status, so a caller gets a parsed request or does not return.
 */
#include "Sandbox/decoder/DecoderChannel.h"

#include "Sandbox/DecoderExit.h"
#include "Sandbox/SocketMessages.h"

#include <cstdint>
#include <string>
#include <unistd.h>

namespace sandbox {

void endDecoder(int status)
{
    ::_exit(status);
}

void sendReply(const std::vector<std::uint8_t>& reply)
{
    std::string failure;
    if (!sendMessage(decoderSocket, reply, -1, failure))
        endDecoder(decoderDone);   // the program has gone
}

Request nextRequest(FileDescriptor* descriptor)
{
    std::vector<std::uint8_t> bytes;
    std::string failure;
    const Received received = receiveMessage(decoderSocket, bytes, descriptor, failure);
    if (received == Received::ended)
        endDecoder(decoderDone);
    Request request;
    // A caller that passes no `descriptor` skips the last test, as serveRows() does once it holds
    // the ring.
    if (received == Received::failed || !parseRequest(bytes.data(), bytes.size(), request) ||
        (descriptor && !descriptor->valid()))
        endDecoder(decoderProtocolFault);
    return request;
}

}
