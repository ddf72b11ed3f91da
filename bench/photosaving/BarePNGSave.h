#pragma once
// The baseline: libpng alone encodes an RGBX photo and the bytes are written
// durably (a temporary file, fsync, rename, fsync of the folder), with
// nothing of ours around.

#include <cstddef>
#include <cstdint>
#include <string>

namespace bench {

struct PNGSettings {
    bool libraryDefaults = false;   // else the three below
    int compressionLevel = 0;
    int compressionStrategy = 0;
    int filters = 0;
};

// The size of the file written; throws std::runtime_error on failure.
std::size_t barePNGSave(const std::uint8_t* rgbx, std::size_t width, std::size_t height, std::size_t bytesPerRow,
                        const PNGSettings& settings, const std::string& path);

}
