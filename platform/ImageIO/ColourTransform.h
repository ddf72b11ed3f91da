#pragma once
// Platform-only: the seam between ColorConversion and the colour module
// (pelorin-colour.so), which reads profiles and makes their conversions with
// Little CMS 2. A run loads it when a photo first has colour to convert:
// runs that decode no such photo never load Little CMS.

#include "ImageIO/ColorProfile.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace imageio {

// One conversion to sRGB, in place, safe to run on several threads at once.
class ColourTransform {
public:
    virtual ~ColourTransform() = default;
    virtual void convertPixels(std::uint8_t* pixels, std::size_t count) const = 0;
};

// What ColorConversion::fromICC and fromCodedColour make, past the checks
// they make themselves; none, with or without a problem, as they say.
struct ColourTransforms {
    std::shared_ptr<const ColourTransform> (*fromICC)(const std::uint8_t* bytes, std::size_t size,
                                                      PixelLayout layout, std::string& problem);
    std::shared_ptr<const ColourTransform> (*fromCodedColour)(const CodedColour& colour, PixelLayout layout,
                                                              std::string& problem);
};

// The module's file name, and the name of the ColourTransforms it exports.
inline constexpr const char* colourModuleName = "pelorin-colour.so";
inline constexpr const char* colourTransformsName = "pelorinColourTransforms";

}
