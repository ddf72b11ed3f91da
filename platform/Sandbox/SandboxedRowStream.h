#pragma once
// Platform-only: the rows of a photo streamed from a decoder process for a
// drawing, through a small ring of slabs in shared memory: the decoder
// decodes the next slabs while the drawing takes the rows of the one
// before, and the photo is never whole in either process.
//
// A decoder that fails mid-stream (or sends what the protocol does not
// allow) costs the rest of the rows: they are filled as missing rows are,
// and the warning says why. The decoder is replaced, and the photo is not
// tried again while the pool lasts.

#include "ImageIO/Decoding.h"
#include "Sandbox/SandboxedDecoding.h"

#include <cstdint>
#include <memory>
#include <string>

namespace sandbox {

// None, with the reason, where the photo's rows cannot be streamed (its
// format is decoded whole, say) or its decoder failed.
std::unique_ptr<imageio::RowStream> streamRows(DecoderPool& pool, const PhotoToDecode& photo, std::uint64_t maxPixels,
                                               std::size_t destinationWidth, std::size_t destinationHeight,
                                               std::string& failure);

}
