#pragma once
// Platform-only: the steps of decoding a photo from its bytes, run where the
// bytes are decoded (the decoder process): its header, and its pixels whole
// or as a thumbnail, upright.

#include "ImageIO/Decoding.h"
#include "ImageIO/PhotoBytes.h"

#include <memory>
#include <string>

namespace imageio {

// From the head of the file first; from all of it when the head is not enough.
bool readPhotoProperties(PhotoBytes& bytes, const Request& request, Properties& properties, std::string& failure);
// The whole image (request.thumbnailSize 0), or one that fits the thumbnail's
// size: a thumbnail that a camera put beside the photo is taken from the
// head of its file, which holds it; the rest of the file is read only when
// there is none to take (where `embeddedThumbnail` lets it be taken: a
// photo's file, not an image's data). The canvas stands upright.
bool decodePhoto(PhotoBytes& bytes, const Request& request, bool embeddedThumbnail, Decoded& decoded,
                 std::string& failure);
// The rows as stored, for a destination of the sides given, from all of the
// file (which the stream reads while `bytes` last); none with the reason
// where the format cannot stream them.
std::unique_ptr<RowStream> streamPhotoRows(PhotoBytes& bytes, const Request& request, std::size_t destinationWidth,
                                           std::size_t destinationHeight, std::string& failure);

}
