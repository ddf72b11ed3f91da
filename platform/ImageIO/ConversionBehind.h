#pragma once
// The rows a decoder has finished, converted to sRGB by a colour profile on
// the platform's workers, a band at a time, while the decoder reads on: the
// decoder then waits only for the last band, not for the whole image.
//
// Going, it waits for the bands it gave away.

#include "Foundation/WorkGroup.h"
#include "ImageIO/ColorProfile.h"

#include <cstddef>
#include <cstdint>

namespace imageio {

class ConversionBehind {
public:
    // Rows of `width` pixels, `bytesPerRow` apart from `firstRow`. The
    // conversion is to outlive this.
    ConversionBehind(const ColorConversion& colour, std::uint8_t* firstRow, std::size_t width,
                     std::size_t bytesPerRow);
    ConversionBehind(const ConversionBehind&) = delete;
    ConversionBehind& operator=(const ConversionBehind&) = delete;

    // The rows before `finished` are whole: once those not yet given make a
    // band, they are given to the workers.
    void rowsFinished(std::size_t finished);
    // The rows before `finished` not yet given are converted too, and every
    // band waited for. Rows given are converted even beyond `finished`.
    void finish(std::size_t finished);

private:
    void give(std::size_t finished);

    const ColorConversion& colour_;
    std::uint8_t* firstRow_;
    std::size_t width_, bytesPerRow_;
    std::size_t given_ = 0;
    WorkGroup group_;
};

}
