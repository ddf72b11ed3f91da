/*
 * Turns an ICC profile or a coded colour into a conversion to sRGB and runs it over rows of pixels
 * in place. The two factories check their input first and only then load the colour module, which
 * makes the transform. A conversion without a transform is the common answer for colour that needs
 * no change and for colour that cannot be used; only the latter sets a problem, and converting
 * with it does nothing. Large bands are cut into parts for a WorkGroup, and their rows are
 * finished only once that group has been waited for.
 */
#include "ImageIO/ColorProfile.h"

#include "Foundation/ProgramModule.h"
#include "Foundation/WorkGroup.h"
#include "ImageIO/ColourTransform.h"

#include <algorithm>
#include <cstdint>

namespace imageio {

namespace {

// Profiles larger than this are not read: photos carry a few kilobytes, and
// the largest printing profiles a few megabytes.
constexpr std::size_t maxProfileBytes = 8u << 20;
constexpr std::size_t iccHeaderSize = 128;
// Bands this large are split over the platform's workers, in parts this large.
constexpr std::size_t parallelPixels = std::size_t{1} << 18;
constexpr std::size_t partPixels = std::size_t{1} << 16;

// The colour module's transforms, opened by the first colour to convert;
// none, with the reason the colour is ignored in `problem`, when the module
// cannot be opened.
const ColourTransforms* colourTransforms(std::string& problem)
{
    // Initialised once, even when several threads arrive together. A failure is kept as well: the
    // module is not tried again, and every later call reports the same reason.
    static const struct Opened {
        const ColourTransforms* transforms;
        std::string failure;
    } opened = [] {
        std::string failure;
        void* transforms = programModuleFunction(colourModuleName, colourTransformsName, failure);
        return Opened{static_cast<const ColourTransforms*>(transforms), failure};
    }();
    if (!opened.transforms)
        problem = "colour profile ignored (Little CMS could not be loaded: " + opened.failure + ")";
    return opened.transforms;
}

}

bool loadColourModule(std::string& failure)
{
    return colourTransforms(failure) != nullptr;
}

ColorConversion::ColorConversion() = default;
ColorConversion::~ColorConversion() = default;
ColorConversion::ColorConversion(ColorConversion&&) noexcept = default;
ColorConversion& ColorConversion::operator=(ColorConversion&&) noexcept = default;
ColorConversion::ColorConversion(std::shared_ptr<const ColourTransform> transform)
    : transform_(std::move(transform))
{
}

ColorConversion ColorConversion::fromICC(const std::uint8_t* bytes, std::size_t size, PixelLayout layout,
                                         std::string& problem)
{
    if (size > maxProfileBytes) {
        problem = "colour profile of " + std::to_string(size) + " bytes ignored (at most " +
                  std::to_string(maxProfileBytes) + " are read)";
        return {};
    }
    // The header tells the profile's size: a profile shorter than that broke off.
    const std::size_t stated = size >= 4 ? std::size_t{bytes[0]} << 24 | std::size_t{bytes[1]} << 16 |
                                               std::size_t{bytes[2]} << 8 | bytes[3]
                                         : 0;
    // The size is big-endian in the first four bytes: 0, 0, 2, 48 gives 2 * 256 + 48 = 560. With
    // fewer than four bytes it counts as 0 and is refused here.
    if (size < iccHeaderSize || stated < iccHeaderSize || stated > size) {
        problem = "damaged colour profile ignored (" + std::to_string(size) + " bytes of the " +
                  std::to_string(stated) + " its header tells)";
        return {};
    }
    const ColourTransforms* transforms = colourTransforms(problem);
    if (!transforms)
        return {};
    // Passes the stated size, not the given one, so bytes after the profile's end are left out.
    return ColorConversion(transforms->fromICC(bytes, stated, layout, problem));
}

ColorConversion ColorConversion::fromCodedColour(const CodedColour& colour, PixelLayout layout, std::string& problem)
{
    // In H.273, primaries 1 are those sRGB shares with BT.709, transfer 13 is sRGB's curve, and 2
    // means unspecified, taken as sRGB here.
    const bool sRGBPrimaries = colour.primaries == 1 || colour.primaries == 2;
    const bool sRGBTransfer = colour.transfer == 13 || colour.transfer == 2;
    if (sRGBPrimaries && sRGBTransfer)
        return {};
    // Written as a negated test so that a NaN, which fails every comparison, is refused too.
    for (const double* xy : {colour.red, colour.green, colour.blue, colour.white})
        if (!(xy[0] > 0 && xy[0] < 1 && xy[1] > 0 && xy[1] < 1)) {
            problem = "colour of the image ignored (its primaries are not chromaticities)";
            return {};
        }
    const ColourTransforms* transforms = colourTransforms(problem);
    if (!transforms)
        return {};
    return ColorConversion(transforms->fromCodedColour(colour, layout, problem));
}

void ColorConversion::convert(std::uint8_t* firstRow, std::size_t width, std::size_t count,
                              std::size_t bytesPerRow) const
{
    if (!transform_ || width == 0 || count == 0)
        return;
    // A band of 1000 x 200 is 200000 pixels, under the 262144 of parallelPixels, and is converted
    // on the calling thread.
    if (width * count < parallelPixels) {
        for (std::size_t y = 0; y < count; ++y)
            transform_->convertPixels(firstRow + y * bytesPerRow, width);
        return;
    }
    WorkGroup group;
    convert(firstRow, width, count, bytesPerRow, group);
    group.wait();
}

void ColorConversion::convert(std::uint8_t* firstRow, std::size_t width, std::size_t count, std::size_t bytesPerRow,
                              WorkGroup& group) const
{
    if (!transform_ || width == 0 || count == 0)
        return;
    // At a width of 4000 a part has 65536 / 4000 = 16 rows. Rows wider than partPixels would give
    // 0, and the loop would never advance, hence at least 1.
    const std::size_t rowsPerPart = std::max<std::size_t>(1, partPixels / width);
    for (std::size_t first = 0; first < count; first += rowsPerPart) {
        const std::size_t rows = std::min(rowsPerPart, count - first);
        // Each job holds its own reference to the transform, so this conversion may go before the
        // jobs run; the pixels are only pointed to and must stay.
        group.run([transform = transform_, rows, width, bytesPerRow, part = firstRow + first * bytesPerRow] {
            for (std::size_t y = 0; y < rows; ++y)
                transform->convertPixels(part + y * bytesPerRow, width);
        });
    }
}

void addProfileProblem(std::string& warning, const std::string& problem)
{
    if (problem.empty())
        return;
    warning += (warning.empty() ? "" : "; ") + problem;
}

}
