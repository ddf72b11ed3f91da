#pragma once
// How a decoder process tells the program why it ended on its own, in its
// exit status: the program names the reason in its log line.

namespace sandbox {

// The descriptor of the decoder's end of its socket pair.
constexpr int decoderSocket = 3;

enum DecoderExit : int {
    decoderDone = 0,             // the program closed its end
    decoderCannotConfine = 70,   // a step of its confinement failed
    decoderOutOfMemory = 71,     // an allocation failed past the memory it was given
    decoderProtocolFault = 72,   // the program sent what the protocol does not have
};

}
