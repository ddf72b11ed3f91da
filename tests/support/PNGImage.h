#pragma once
// A PNG file read back as 8-bit red, green, blue and alpha.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct RGBA {
    std::uint8_t r, g, b, a;
    bool operator==(const RGBA&) const = default;
};

class PNGImage {
public:
    static std::optional<PNGImage> read(const std::string& path);

    int width() const { return width_; }
    int height() const { return height_; }
    RGBA at(int x, int y) const { return pixels_[static_cast<std::size_t>(y) * width_ + x]; }
    const std::vector<RGBA>& pixels() const { return pixels_; }

private:
    int width_ = 0;
    int height_ = 0;
    std::vector<RGBA> pixels_;
};
