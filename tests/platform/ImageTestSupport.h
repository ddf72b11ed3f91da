#pragma once
// Decoding test images and reading their pixels back.

#include "ImageEncoders.h"

#include "CoreGraphics/CGImage.h"
#include "ImageIO/CGImageSource.h"

#include <string>

Ref<CGImageSource> sourceOf(const Bytes& file);

// The bytes in a file of their own while it lives.
class TemporaryFile {
public:
    explicit TemporaryFile(const Bytes& bytes);
    ~TemporaryFile();
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};
// The whole image, or none with the reason in `failure`.
Ref<CGImage> decodeWhole(const Bytes& file, std::string* failure = nullptr, std::string* warning = nullptr);
Ref<CGImage> decodeThumbnail(const Bytes& file, std::size_t maxPixelSize);

// A table's case name as a test's name: its letters and digits.
std::string testNameOf(const std::string& caseName);

// The pixel's four bytes as stored (RGBA or RGBX order, premultiplied).
Colour pixelAt(CGImage* image, std::size_t x, std::size_t y);
// A colour profile of Debian's colord-data (/usr/share/color/icc/colord/NAME.icc); empty when not there.
Bytes colordProfile(const std::string& name);

// Each quadrant's middle pixel against the expected colours, within `tolerance` a component.
void expectQuadrants(CGImage* image, const Quadrants& expected, int tolerance);
