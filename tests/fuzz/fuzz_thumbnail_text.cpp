// A cached thumbnail, read from any bytes as the cache reads its files: its
// text chunks through libpng, and its pixels once they match the photo. No
// read past the end, and what comes back is a thumbnail's size.

#include "Foundation/NSData.h"
#include "Photos/ThumbnailCache.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The photo the seeds were written for, so that inputs get past the text to the pixels.
    static const photos::Photo photo{"/fuzz/photo.png", 1'600'000'000, 0};
    const photos::Thumbnail thumbnail = photos::cachedThumbnail(NSData::dataWithBytes(data, size), photo);
    if (!thumbnail.empty() &&
        (thumbnail.width <= 0 || thumbnail.height <= 0 || thumbnail.width > 256 || thumbnail.height > 256 ||
         thumbnail.pixels.size() != static_cast<std::size_t>(thumbnail.width) * static_cast<std::size_t>(thumbnail.height))) {
        std::fprintf(stderr, "thumbnail text: a thumbnail of %d x %d with %zu pixels\n", thumbnail.width,
                     thumbnail.height, thumbnail.pixels.size());
        std::abort();
    }
    return 0;
}
