#pragma once
// Decodes PNG bytes with libpng's own reader, to straight 8-bit RGBA: an
// independent check of what an encoder wrote.

#include "PNGImage.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

struct DecodedPNG {
    int width = 0;
    int height = 0;
    int colorType = -1;                // as the file's header says (PNG_COLOR_TYPE_...)
    std::vector<RGBA> pixels;          // rows top first
    std::vector<std::string> chunks;   // the chunk types, in order
};

inline void PrintTo(const RGBA& p, std::ostream* os)
{
    *os << '(' << int(p.r) << ", " << int(p.g) << ", " << int(p.b) << ", " << int(p.a) << ')';
}

std::optional<DecodedPNG> decodePNG(const std::uint8_t* bytes, std::size_t length);
