// The text chunks of a cached thumbnail, read from any bytes: no read past
// the end, and every text found lies within the bytes given.

#include "Photos/ThumbnailCache.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::optional<std::vector<photos::PNGText>> texts = photos::pngTextChunks(bytes);
    std::size_t total = 0;
    for (const photos::PNGText& text : texts.value_or(std::vector<photos::PNGText>{}))
        total += text.key.size() + text.value.size();
    if (total > size) {
        std::fprintf(stderr, "thumbnail text: more text than bytes\n");
        std::abort();
    }
    return 0;
}
