/*
 * Paints a smooth pattern of light with random grain, one row a call. The row counter moves on
 * with each call, so rows must be asked for in order.
 */
#include "PhotoScene.h"

#include <algorithm>
#include <cmath>

namespace bench {

void PhotoScene::paintRow(std::uint8_t* row, std::size_t bytesPerPixel)
{
    const float v = float(y_++) / float(height_);
    for (std::size_t x = 0; x < width_; ++x) {
        const float u = float(x) / float(width_);
        const float light = 0.5f + 0.35f * std::sin(6.0f * u + 2.0f * v) * std::cos(4.0f * v - u);
        const float channel[3] = {light * 220.0f + 20.0f * u, light * 160.0f + 30.0f, light * 90.0f + 40.0f * v};
        std::uint8_t* at = row + x * bytesPerPixel;
        // Clamped first, because converting an out-of-range float is undefined.
        for (int c = 0; c < 3; ++c)
            at[c] = static_cast<std::uint8_t>(std::clamp(channel[c] + grain_(random_), 0.0f, 255.0f));
        if (bytesPerPixel == 4)
            at[3] = 255;
    }
}

}
