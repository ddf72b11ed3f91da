#pragma once
// The decoder's side of a stream of rows: the slabs of the ring the program
// gave, filled in turn as they are free (DecoderProtocol.h).

#include "ImageIO/Decoding.h"
#include "Sandbox/DecoderProtocol.h"

namespace sandbox {

// Serves the stream until the program ends it. False when the program sent
// what the protocol does not have.
bool serveRows(imageio::RowStream& rows);

}
