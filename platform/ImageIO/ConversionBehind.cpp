#include "ImageIO/ConversionBehind.h"

namespace imageio {

namespace {

// Rows given to the workers together: small enough that the last band, the
// one waited for, is soon converted; large enough that a band is worth
// splitting over the workers.
constexpr std::size_t bandRows = 256;

}

ConversionBehind::ConversionBehind(const ColorConversion& colour, std::uint8_t* firstRow, std::size_t width,
                                   std::size_t bytesPerRow)
    : colour_(colour), firstRow_(firstRow), width_(width), bytesPerRow_(bytesPerRow)
{
}

void ConversionBehind::rowsFinished(std::size_t finished)
{
    if (colour_ && finished >= given_ + bandRows)
        give(finished);
}

void ConversionBehind::finish(std::size_t finished)
{
    if (colour_ && finished > given_)
        give(finished);
    group_.wait();
}

void ConversionBehind::give(std::size_t finished)
{
    colour_.convert(firstRow_ + given_ * bytesPerRow_, width_, finished - given_, bytesPerRow_, group_);
    given_ = finished;
}

}
