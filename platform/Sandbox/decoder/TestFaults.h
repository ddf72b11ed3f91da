#pragma once
// Test-only: a decoder failing on purpose, each way a decoder can fail, so
// that tests see what the program makes of it. Reached only by a decoder
// started with --allow-test-faults, and harmless: it ends the decoder alone.

#include "Sandbox/DecoderProtocol.h"

namespace sandbox {

// Returns only for Fault::none.
void commitFault(Fault fault);

}
