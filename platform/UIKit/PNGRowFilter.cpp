/*
 * Tries all five PNG filters on a row and returns the candidate with the smallest sum of
 * magnitudes. The constructor allocates one buffer per filter and every call overwrites them all,
 * so threads must not share a RowFilter while filtering. Both input rows must hold unfiltered
 * bytes, since the predictions are made from original samples.
 */
#include "UIKit/PNGRowFilter.h"

#include <cstdlib>

namespace png {
namespace {

// The values serve both as the type byte in the file and as the index into the candidates, so
// their order must stay.
enum FilterType : std::uint8_t { none, sub, up, average, paeth };

// The byte's distance from zero, the byte read as signed.
unsigned magnitude(std::uint8_t byte) { return byte < 128 ? byte : 256u - byte; }

std::uint8_t paethPredictor(int left, int up, int upLeft)
{
    // Needs int, as the estimate can run from -255 to 510. With left 100, up 120 and upLeft 110 it
    // is 110, so upLeft wins.
    const int estimate = left + up - upLeft;
    const int toLeft = std::abs(estimate - left), toUp = std::abs(estimate - up), toUpLeft = std::abs(estimate - upLeft);
    // Ties go to left, then up, then upLeft; a decoder must break them alike.
    if (toLeft <= toUp && toLeft <= toUpLeft)
        return static_cast<std::uint8_t>(left);
    return static_cast<std::uint8_t>(toUp <= toUpLeft ? up : upLeft);
}

// Row filtered by `type` into `out` past its type byte, with the sum of the
// filtered bytes' magnitudes. The row above a first row is zero throughout.
template <FilterType type>
unsigned long filterRow(const std::uint8_t* row, const std::uint8_t* above, std::size_t size, std::size_t pixelBytes,
                        std::uint8_t* out)
{
    unsigned long sum = 0;
    for (std::size_t i = 0; i < size; ++i) {
        const std::uint8_t left = i >= pixelBytes ? row[i - pixelBytes] : 0;
        const std::uint8_t up = above ? above[i] : 0;
        const std::uint8_t upLeft = above && i >= pixelBytes ? above[i - pixelBytes] : 0;
        std::uint8_t predicted = 0;
        if constexpr (type == sub)
            predicted = left;
        else if constexpr (type == FilterType::up)
            predicted = up;
        else if constexpr (type == average)
            predicted = static_cast<std::uint8_t>((unsigned{left} + unsigned{up}) >> 1);
        else if constexpr (type == paeth)
            predicted = paethPredictor(left, up, upLeft);
        // Wraps modulo 256: 3 less a prediction of 5 is stored as 254, whose magnitude is 2.
        out[i] = static_cast<std::uint8_t>(row[i] - predicted);
        sum += magnitude(out[i]);
    }
    return sum;
}

}

RowFilter::RowFilter(std::size_t rowBytes, std::size_t pixelBytes) : rowBytes_(rowBytes), pixelBytes_(pixelBytes)
{
    for (std::size_t type = 0; type < candidates_.size(); ++type) {
        candidates_[type].resize(rowBytes + 1);
        // Written once, because filter() writes only from the second byte on.
        candidates_[type][0] = static_cast<std::uint8_t>(type);
    }
}

const std::vector<std::uint8_t>& RowFilter::filter(const std::uint8_t* row, const std::uint8_t* above)
{
    using Filter = unsigned long (*)(const std::uint8_t*, const std::uint8_t*, std::size_t, std::size_t, std::uint8_t*);
    static constexpr std::array<Filter, 5> filters{filterRow<none>, filterRow<sub>, filterRow<up>, filterRow<average>,
                                                   filterRow<paeth>};
    std::size_t best = 0;
    unsigned long bestSum = 0;
    for (std::size_t type = 0; type < filters.size(); ++type) {
        const unsigned long sum = filters[type](row, above, rowBytes_, pixelBytes_, candidates_[type].data() + 1);
        // Type 0 seeds the minimum; the strict comparison keeps the earlier filter on a tie.
        if (type == 0 || sum < bestSum) {
            best = type;
            bestSum = sum;
        }
    }
    return candidates_[best];
}

}
