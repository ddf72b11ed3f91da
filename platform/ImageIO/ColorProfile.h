#pragma once
// A photo's embedded colour profile, converted to sRGB (perceptual intent)
// with Little CMS 2, in the colour module (ColourTransform.h). The profile is
// read and checked once, when a decoder finds it; the conversion then runs,
// in place, over each band of rows the decoder produces, on any thread (one
// conversion may serve several bands at once).
//
// A photo without a profile is taken as sRGB and never converted; so is one
// whose profile leaves every colour as it is, within rounding. A profile
// that cannot be used (damaged, too large, or for other pixels than the
// image's) is ignored, and the reason given for one log line.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class WorkGroup;

namespace imageio {

class ColourTransform;

// How the pixels a conversion takes are laid out, 4 bytes each.
enum class PixelLayout {
    rgba,                // R, G, B, then alpha (straight) or a filler, left as it is
    premultipliedRGBA,   // R, G, B premultiplied by the alpha after them
    cmyk,                // inks, 0 none; they become R, G, B, 255
    invertedCMYK,        // inks as Adobe's files store them, 255 none
};

// The colour of a HEIF's nclx box: primaries and transfer as ITU-T H.273
// numbers them, and the primaries' chromaticities (x, y).
struct CodedColour {
    int primaries = 2;
    int transfer = 2;
    double red[2]{}, green[2]{}, blue[2]{}, white[2]{};
};

class ColorConversion {
public:
    ColorConversion();
    ~ColorConversion();
    ColorConversion(ColorConversion&&) noexcept;
    ColorConversion& operator=(ColorConversion&&) noexcept;

    // From an ICC profile's bytes. None when it would change nothing; none,
    // with the reason in `problem`, when it cannot be used for the pixels.
    static ColorConversion fromICC(const std::uint8_t* bytes, std::size_t size, PixelLayout layout,
                                   std::string& problem);
    static ColorConversion fromCodedColour(const CodedColour& colour, PixelLayout layout, std::string& problem);

    explicit operator bool() const { return transform_ != nullptr; }

    // `count` rows of `width` pixels, `bytesPerRow` apart, to sRGB in place.
    void convert(std::uint8_t* firstRow, std::size_t width, std::size_t count, std::size_t bytesPerRow) const;
    // The same, in parts given to `group`'s workers: the rows are converted
    // once the group has been waited for, and are not to be touched before.
    void convert(std::uint8_t* firstRow, std::size_t width, std::size_t count, std::size_t bytesPerRow,
                 WorkGroup& group) const;

private:
    explicit ColorConversion(std::shared_ptr<const ColourTransform> transform);
    std::shared_ptr<const ColourTransform> transform_;
};

// Platform-only: opens the colour module now, for a process that can open no
// files later; false with the reason when it cannot be opened.
bool loadColourModule(std::string& failure);

// The reason a profile was ignored, added to an image's warning.
void addProfileProblem(std::string& warning, const std::string& problem);

}
