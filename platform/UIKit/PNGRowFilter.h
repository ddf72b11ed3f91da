#pragma once
// PNG's row filters, and the choice among them that libpng makes by default:
// each row takes the filter whose bytes, read as signed, are smallest in sum
// of magnitudes (the first such, in PNG's order), which on decoded photos
// leaves zlib the most to find.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace png {

class RowFilter {
public:
    // For rows of `rowBytes` bytes of pixels of `pixelBytes` each.
    RowFilter(std::size_t rowBytes, std::size_t pixelBytes);

    // The row filtered, its filter's type first: rowBytes + 1 bytes, valid
    // until the next call. `above` is the row above it, or none for the first.
    const std::vector<std::uint8_t>& filter(const std::uint8_t* row, const std::uint8_t* above);

private:
    std::size_t rowBytes_, pixelBytes_;
    std::array<std::vector<std::uint8_t>, 5> candidates_;
};

}
