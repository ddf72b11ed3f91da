#pragma once
// Platform-only: a photo's header and pixels, decoded by a decoder process
// of the pool (DecoderPool.h). The program hands the decoder the photo's
// descriptor; the pixels come back in shared memory that the program sized
// from the decoder's checked reply, and become the image's own, in place.
//
// A decoder that dies, takes too long, or replies what the protocol does not
// allow costs the photo alone: false (or none) with why, in words for the
// photo's one log line; the decoder is replaced, and the photo is not tried
// again while the pool lasts.

#include "CoreGraphics/CGImage.h"
#include "ImageIO/CGImageSource.h"
#include "Sandbox/DecoderPool.h"

#include <cstdint>
#include <string>

namespace sandbox {

struct PhotoToDecode {
    int descriptor = -1;   // the photo's file, or memory holding an image's data
    bool isFile = true;
    std::string name;      // the file's path, for test faults
};

bool readProperties(DecoderPool& pool, const PhotoToDecode& photo, std::uint64_t maxPixels,
                    imageio::Properties& properties, std::string& failure);
// The whole image (thumbnailSize 0) or a thumbnail that fits thumbnailSize,
// upright.
Ref<CGImage> decodeImage(DecoderPool& pool, const PhotoToDecode& photo, std::uint64_t maxPixels,
                         std::size_t thumbnailSize, std::string& failure, std::string* warning);

}
