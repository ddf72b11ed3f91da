#pragma once
// Something like a photo for the benchmarks to encode and decode: smooth
// light and shade with a fine grain of noise, as a camera's picture has, so
// that it compresses and decodes about as a photo does. The same scene at
// every size, and the same pixels every time.

#include <cstddef>
#include <cstdint>
#include <random>

namespace bench {

class PhotoScene {
public:
    PhotoScene(std::size_t width, std::size_t height) : width_(width), height_(height) {}

    // Paints the next row, from the top: red, green and blue, 8 bits each,
    // then with 4 bytes a pixel an opaque fourth byte (255).
    void paintRow(std::uint8_t* row, std::size_t bytesPerPixel);

private:
    std::size_t width_, height_;
    std::size_t y_ = 0;
    std::mt19937 random_{42};
    std::normal_distribution<float> grain_{0.0f, 2.5f};
};

}
