#pragma once
// The pixels a layer shows: row 0 is the top row.

#include <cstdint>
#include <memory>
#include <vector>

class CABitmap {
public:
    enum class Format {
        rgba8,                 // bytes red, green, blue, alpha, as OpenGL ES reads them back
        argb32Premultiplied,   // 32-bit words, alpha in the top byte, premultiplied (cairo's)
    };

    // Keeps the storage when the layout does not change, so that a layer
    // presented every frame reuses one buffer.
    void resize(int width, int height, Format format);

    int width() const { return width_; }
    int height() const { return height_; }
    int stride() const { return width_ * 4; }   // bytes per row
    Format format() const { return format_; }
    bool empty() const { return width_ == 0 || height_ == 0; }
    std::uint8_t* data() { return pixels_.data(); }
    const std::uint8_t* data() const { return pixels_.data(); }
    std::uint8_t* row(int y) { return pixels_.data() + static_cast<std::size_t>(y) * stride(); }

    // A host image over these pixels, kept by whoever draws them; dropped
    // whenever the storage changes.
    std::shared_ptr<void>& hostImage() const { return hostImage_; }

private:
    int width_ = 0;
    int height_ = 0;
    Format format_ = Format::rgba8;
    std::vector<std::uint8_t> pixels_;
    mutable std::shared_ptr<void> hostImage_;
};
