#include "ImageIO/Decoding.h"

#include <cstring>

namespace imageio {

namespace {

// How to find the stored pixel of each upright one: for upright (x, y),
// u = x or (width - 1 - x), v = y or (height - 1 - y), and the stored pixel
// is (u, v), or (v, u) when the sides swap.
struct Turn {
    bool swapSides;
    bool flipX;
    bool flipY;
};

constexpr Turn turns[9] = {
    {false, false, false},   // unused
    {false, false, false},   // 1: upright
    {false, true, false},    // 2: mirrored left to right
    {false, true, true},     // 3: upside down
    {false, false, true},    // 4: mirrored top to bottom
    {true, false, false},    // 5: mirrored along the main diagonal
    {true, true, false},     // 6: lying on its left side (turn clockwise)
    {true, true, true},      // 7: mirrored along the other diagonal
    {true, false, true},     // 8: lying on its right side (turn anticlockwise)
};

}

bool isTurned(Orientation orientation)
{
    return orientation > 1 && orientation <= 8;
}

bool orient(Canvas& canvas, Orientation orientation, std::string& failure)
{
    if (!isTurned(orientation))
        return true;
    const Turn turn = turns[orientation];
    const std::size_t width = turn.swapSides ? canvas.height() : canvas.width();
    const std::size_t height = turn.swapSides ? canvas.width() : canvas.height();
    Canvas upright;
    if (!upright.allocate(width, height, std::uint64_t{width} * height, false, failure))
        return false;
    upright.opaque = canvas.opaque;
    for (std::size_t y = 0; y < height; ++y) {
        std::uint8_t* out = upright.row(y);
        const std::size_t v = turn.flipY ? height - 1 - y : y;
        for (std::size_t x = 0; x < width; ++x, out += 4) {
            const std::size_t u = turn.flipX ? width - 1 - x : x;
            const std::uint8_t* in = turn.swapSides ? canvas.row(u) + v * 4 : canvas.row(v) + u * 4;
            std::memcpy(out, in, 4);
        }
    }
    canvas = std::move(upright);
    return true;
}

void setUprightSize(Properties& properties, std::size_t width, std::size_t height, Orientation orientation)
{
    const bool valid = orientation >= 1 && orientation <= 8;
    properties.orientation = valid ? orientation : 1;
    const bool swap = valid && turns[orientation].swapSides;
    properties.width = swap ? height : width;
    properties.height = swap ? width : height;
}

}
