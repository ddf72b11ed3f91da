// The colour module: profiles read, and their conversions to sRGB made, with
// Little CMS 2; most run as a matrix and curves of our own.

#include "ImageIO/ColourTransform.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include <lcms2.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace imageio {

namespace {

// Linear light in the fast path goes to sRGB through 2^14 steps, fine enough
// that each of sRGB's 256 levels near black has steps of its own.
constexpr int outputSteps = 1 << 14;
// The fast path sums a pixel's light in fixed point, this many bits below an
// output step, and rounds once, at the end.
constexpr int fractionBits = 8;
// A profile whose conversion moves no colour by more than this is sRGB.
constexpr int unchangedWithin = 1;

// sRGB's encoding of linear light, at each step.
const std::array<std::uint8_t, outputSteps>& sRGBEncoding()
{
    static const std::array<std::uint8_t, outputSteps> table = [] {
        std::array<std::uint8_t, outputSteps> steps{};
        for (int i = 0; i < outputSteps; ++i) {
            const double linear = double(i) / (outputSteps - 1);
            const double encoded = linear <= 0.0031308 ? 12.92 * linear : 1.055 * std::pow(linear, 1 / 2.4) - 0.055;
            steps[std::size_t(i)] = static_cast<std::uint8_t>(std::lround(std::clamp(encoded, 0.0, 1.0) * 255));
        }
        return steps;
    }();
    return table;
}

struct ContextDeleter {
    void operator()(cmsContext context) const { cmsDeleteContext(context); }
};
struct ProfileDeleter {
    void operator()(void* profile) const { cmsCloseProfile(profile); }
};
struct TransformDeleter {
    void operator()(void* transform) const { cmsDeleteTransform(transform); }
};
using Context = std::unique_ptr<_cmsContext_struct, ContextDeleter>;
using Profile = std::unique_ptr<void, ProfileDeleter>;
using LittleCMSTransform = std::unique_ptr<void, TransformDeleter>;

// Little CMS's complaints about a profile, kept for the reason it is ignored.
void keepError(cmsContext context, cmsUInt32Number, const char* text)
{
    auto* kept = static_cast<std::string*>(cmsGetContextUserData(context));
    if (kept && kept->empty() && text)
        *kept = text;
}

// A profile's header may name any four bytes as its colour space, most of
// them no value of Little CMS's enumeration: the signature is kept as the
// number it is.
using ColourSpace = std::uint32_t;

cmsUInt32Number outputFormatOf(PixelLayout layout)
{
    return layout == PixelLayout::premultipliedRGBA ? TYPE_RGBA_8_PREMUL : TYPE_RGBA_8;
}

cmsUInt32Number inputFormatOf(PixelLayout layout, ColourSpace space)
{
    if (layout == PixelLayout::cmyk)
        return TYPE_CMYK_8;
    if (layout == PixelLayout::invertedCMYK)
        return TYPE_CMYK_8_REV;
    // Grey expanded to R = G = B: the grey is read from R, the rest passed over.
    if (space == cmsSigGrayData)
        return COLORSPACE_SH(PT_GRAY) | CHANNELS_SH(1) | EXTRA_SH(3) | BYTES_SH(1);
    return outputFormatOf(layout);
}

bool fits(PixelLayout layout, ColourSpace space)
{
    if (layout == PixelLayout::cmyk || layout == PixelLayout::invertedCMYK)
        return space == cmsSigCmykData;
    return space == cmsSigRgbData || (space == cmsSigGrayData && layout == PixelLayout::rgba);
}

const char* nameOf(ColourSpace space)
{
    switch (space) {
    case cmsSigRgbData:
        return "RGB";
    case cmsSigGrayData:
        return "grey";
    case cmsSigCmykData:
        return "CMYK";
    default:
        return "another colour space";
    }
}

using Matrix = std::array<double, 9>;

Matrix product(const Matrix& a, const Matrix& b)
{
    Matrix m{};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            for (int k = 0; k < 3; ++k)
                m[r * 3 + c] += a[r * 3 + k] * b[k * 3 + c];
    return m;
}

bool invert(const Matrix& m, Matrix& inverse)
{
    const double det = m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6]) +
                       m[2] * (m[3] * m[7] - m[4] * m[6]);
    if (!std::isfinite(det) || std::abs(det) < 1e-9)
        return false;
    inverse = {(m[4] * m[8] - m[5] * m[7]) / det, (m[2] * m[7] - m[1] * m[8]) / det, (m[1] * m[5] - m[2] * m[4]) / det,
               (m[5] * m[6] - m[3] * m[8]) / det, (m[0] * m[8] - m[2] * m[6]) / det, (m[2] * m[3] - m[0] * m[5]) / det,
               (m[3] * m[7] - m[4] * m[6]) / det, (m[1] * m[6] - m[0] * m[7]) / det, (m[0] * m[4] - m[1] * m[3]) / det};
    return true;
}

// The profile's colorants (its primaries in the connection space, D50), as
// the columns of a matrix from its linear RGB.
bool colorantsOf(cmsHPROFILE profile, Matrix& matrix)
{
    const cmsTagSignature tags[3] = {cmsSigRedColorantTag, cmsSigGreenColorantTag, cmsSigBlueColorantTag};
    for (int c = 0; c < 3; ++c) {
        const auto* xyz = static_cast<const cmsCIEXYZ*>(cmsReadTag(profile, tags[c]));
        if (!xyz)
            return false;
        matrix[0 * 3 + c] = xyz->X;
        matrix[1 * 3 + c] = xyz->Y;
        matrix[2 * 3 + c] = xyz->Z;
    }
    return true;
}

// One of three ways: a matrix and curves of our own for profiles made of
// them (nearly every photo's), a table for grey, and Little CMS itself for
// the rest (tables of colours, CMYK), which is exact but slow.
struct Transform final : ColourTransform {
    PixelLayout layout = PixelLayout::rgba;
    enum class Kind { matrix, grey, littleCMS } kind = Kind::littleCMS;
    // What each of a component's 256 values adds to the light of sRGB's red,
    // green and blue (the fourth unused): the profile's curve and the matrix
    // taken together, in fixed point (fractionBits). Red's carry the half
    // step that rounds the sum.
    alignas(16) std::array<std::array<std::array<std::int32_t, 4>, 256>, 3> parts{};
    std::array<std::array<std::uint8_t, 3>, 256> grey{};
    std::string errors;   // Little CMS's, while the transform is made
    Context context;
    LittleCMSTransform transform;

    void convertPixels(std::uint8_t* pixels, std::size_t count) const override
    {
        switch (kind) {
        case Kind::matrix:
            if (layout == PixelLayout::premultipliedRGBA)
                convertPremultiplied(pixels, count);
            else
                convertMatrix(pixels, count);
            return;
        case Kind::grey:
            for (std::size_t i = 0; i < count; ++i, pixels += 4) {
                const auto& colour = grey[pixels[0]];
                pixels[0] = colour[0];
                pixels[1] = colour[1];
                pixels[2] = colour[2];
            }
            return;
        case Kind::littleCMS:
            cmsDoTransform(transform.get(), pixels, pixels, static_cast<cmsUInt32Number>(count));
            if (layout == PixelLayout::cmyk || layout == PixelLayout::invertedCMYK)
                for (std::size_t i = 0; i < count; ++i)
                    pixels[i * 4 + 3] = 255;
            return;
        }
    }

    // A pixel's light is the sum of its three components' parts, in the
    // same integers with or without SSE2; the table's sRGB step, clamped,
    // gives its level.
    void convertMatrix(std::uint8_t* pixels, std::size_t count) const
    {
        const std::uint8_t* encode = sRGBEncoding().data();
#if defined(__SSE2__)
        // The tables are read at byte offsets, a component's value times a part's size.
        const auto* red = reinterpret_cast<const char*>(parts[0].data());
        const auto* green = reinterpret_cast<const char*>(parts[1].data());
        const auto* blue = reinterpret_cast<const char*>(parts[2].data());
        constexpr int partShift = 4;
        static_assert(sizeof parts[0][0] == 1 << partShift);
        const auto sum = [red, green, blue](int r, int g, int b) {
            const auto part = [](const char* table, int offset) {
                return _mm_load_si128(reinterpret_cast<const __m128i*>(table + offset));
            };
            return _mm_srai_epi32(_mm_add_epi32(_mm_add_epi32(part(red, r), part(green, g)), part(blue, b)),
                                  fractionBits);
        };
        const __m128i none = _mm_setzero_si128(), last = _mm_set1_epi16(outputSteps - 1);
        // Packing saturates to 16 bits, beyond both ends of the steps.
        const auto steps = [none, last](__m128i first, __m128i second) {
            return _mm_min_epi16(_mm_max_epi16(_mm_packs_epi32(first, second), none), last);
        };
        // Two pixels' offsets, as the 16-bit lanes R G B A R G B A, give their steps.
        const auto pairSteps = [sum, steps](__m128i offsets) {
            const __m128i first = sum(_mm_extract_epi16(offsets, 0), _mm_extract_epi16(offsets, 1),
                                      _mm_extract_epi16(offsets, 2));
            const __m128i second = sum(_mm_extract_epi16(offsets, 4), _mm_extract_epi16(offsets, 5),
                                       _mm_extract_epi16(offsets, 6));
            return steps(first, second);
        };
        const auto putPair = [encode](std::uint8_t* pair, __m128i twoPixelsSteps) {
            pair[0] = encode[_mm_extract_epi16(twoPixelsSteps, 0)];
            pair[1] = encode[_mm_extract_epi16(twoPixelsSteps, 1)];
            pair[2] = encode[_mm_extract_epi16(twoPixelsSteps, 2)];
            pair[4] = encode[_mm_extract_epi16(twoPixelsSteps, 4)];
            pair[5] = encode[_mm_extract_epi16(twoPixelsSteps, 5)];
            pair[6] = encode[_mm_extract_epi16(twoPixelsSteps, 6)];
        };
        std::size_t i = 0;
        // Four pixels at a time: their bytes become the offsets together, and
        // their sums are clamped together.
        for (; i + 4 <= count; i += 4, pixels += 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels));
            const __m128i first = pairSteps(_mm_slli_epi16(_mm_unpacklo_epi8(bytes, none), partShift));
            const __m128i second = pairSteps(_mm_slli_epi16(_mm_unpackhi_epi8(bytes, none), partShift));
            putPair(pixels, first);
            putPair(pixels + 8, second);
        }
        for (; i < count; ++i, pixels += 4) {
            const __m128i whole = sum(pixels[0] << partShift, pixels[1] << partShift, pixels[2] << partShift);
            const __m128i pixelSteps = steps(whole, whole);
            pixels[0] = encode[_mm_extract_epi16(pixelSteps, 0)];
            pixels[1] = encode[_mm_extract_epi16(pixelSteps, 1)];
            pixels[2] = encode[_mm_extract_epi16(pixelSteps, 2)];
        }
#else
        const auto* red = parts[0].data();
        const auto* green = parts[1].data();
        const auto* blue = parts[2].data();
        const auto encoded = [encode](std::int32_t sum) {
            return encode[std::clamp(sum >> fractionBits, 0, outputSteps - 1)];
        };
        for (std::size_t i = 0; i < count; ++i, pixels += 4) {
            const auto &r = red[pixels[0]], &g = green[pixels[1]], &b = blue[pixels[2]];
            pixels[0] = encoded(r[0] + g[0] + b[0]);
            pixels[1] = encoded(r[1] + g[1] + b[1]);
            pixels[2] = encoded(r[2] + g[2] + b[2]);
        }
#endif
    }

    // Colour is converted apart from the alpha it was multiplied by.
    void convertPremultiplied(std::uint8_t* pixels, std::size_t count) const
    {
        for (std::size_t i = 0; i < count; ++i, pixels += 4) {
            const unsigned alpha = pixels[3];
            if (alpha == 0)
                continue;
            if (alpha == 255) {
                convertMatrix(pixels, 1);
                continue;
            }
            for (int c = 0; c < 3; ++c)
                pixels[c] = static_cast<std::uint8_t>(std::min(255u, (pixels[c] * 255u + alpha / 2) / alpha));
            convertMatrix(pixels, 1);
            for (int c = 0; c < 3; ++c) {
                const unsigned product = pixels[c] * alpha + 128;
                pixels[c] = static_cast<std::uint8_t>((product + (product >> 8)) >> 8);
            }
        }
    }

    // The profile's own curves and colorants, when perceptual conversion
    // goes through them (it has no table for it).
    bool takeMatrix(cmsHPROFILE profile, cmsHPROFILE sRGB)
    {
        if (cmsGetColorSpace(profile) != cmsSigRgbData || !cmsIsMatrixShaper(profile) ||
            cmsIsCLUT(profile, INTENT_PERCEPTUAL, LCMS_USED_AS_INPUT))
            return false;
        Matrix fromProfile{}, fromSRGB{}, toSRGB{};
        if (!colorantsOf(profile, fromProfile) || !colorantsOf(sRGB, fromSRGB) || !invert(fromSRGB, toSRGB))
            return false;
        const Matrix combined = product(toSRGB, fromProfile);
        // Beyond this no real profile goes; within it the parts' sums stay well inside 32 bits.
        for (const double m : combined)
            if (!std::isfinite(m) || std::abs(m) > 64)
                return false;
        const double unit = double(outputSteps - 1) * (1 << fractionBits);
        const std::int32_t half = 1 << (fractionBits - 1);
        const cmsTagSignature curves[3] = {cmsSigRedTRCTag, cmsSigGreenTRCTag, cmsSigBlueTRCTag};
        for (int c = 0; c < 3; ++c) {
            const auto* curve = static_cast<const cmsToneCurve*>(cmsReadTag(profile, curves[c]));
            if (!curve)
                return false;
            for (int v = 0; v < 256; ++v) {
                const float light = cmsEvalToneCurveFloat(curve, float(v) / 255.0f);
                if (!std::isfinite(light))
                    return false;
                auto& part = parts[std::size_t(c)][std::size_t(v)];
                for (int k = 0; k < 3; ++k)
                    part[std::size_t(k)] = static_cast<std::int32_t>(
                                               std::lround(combined[std::size_t(k * 3 + c)] *
                                                           std::clamp(double(light), 0.0, 1.0) * unit)) +
                                           (c == 0 ? half : 0);
            }
        }
        kind = Kind::matrix;
        return true;
    }

    // Grey depends on one byte: all 256 of them converted once.
    void takeGrey()
    {
        std::uint8_t levels[256 * 4];
        for (int v = 0; v < 256; ++v)
            levels[v * 4] = levels[v * 4 + 1] = levels[v * 4 + 2] = static_cast<std::uint8_t>(v);
        cmsDoTransform(transform.get(), levels, levels, 256);
        for (std::size_t v = 0; v < 256; ++v)
            grey[v] = {levels[v * 4], levels[v * 4 + 1], levels[v * 4 + 2]};
        kind = Kind::grey;
        transform.reset();
    }

    // Every grey, and a lattice of colours, come out as they went in.
    bool changesNothing() const
    {
        if (layout == PixelLayout::cmyk || layout == PixelLayout::invertedCMYK)
            return false;
        std::vector<std::uint8_t> probe;
        for (int v = 0; v < 256; ++v)
            probe.insert(probe.end(), {std::uint8_t(v), std::uint8_t(v), std::uint8_t(v), 255});
        for (int r = 0; r < 256; r += 17)
            for (int g = 0; g < 256; g += 17)
                for (int b = 0; b < 256; b += 17)
                    probe.insert(probe.end(), {std::uint8_t(r), std::uint8_t(g), std::uint8_t(b), 255});
        std::vector<std::uint8_t> converted = probe;
        convertPixels(converted.data(), converted.size() / 4);
        for (std::size_t i = 0; i < probe.size(); ++i)
            if (std::abs(int(converted[i]) - int(probe[i])) > unchangedWithin)
                return false;
        return true;
    }
};

// Makes the transform from the opened profile: false with the problem when
// it cannot be used. `made` keeps the context the profile was opened in.
bool build(Transform& made, cmsHPROFILE profile, PixelLayout layout, std::string& problem)
{
    cmsContext context = made.context.get();
    if (!profile) {
        problem = "damaged colour profile ignored (" +
                  (made.errors.empty() ? std::string("not an ICC profile") : made.errors) + ")";
        return false;
    }
    const ColourSpace space = cmsGetColorSpace(profile);
    if (!fits(layout, space)) {
        problem = std::string("colour profile ignored: it is for ") + nameOf(space) + ", the image is " +
                  (layout == PixelLayout::cmyk || layout == PixelLayout::invertedCMYK ? "CMYK" : "RGB");
        return false;
    }
    const Profile sRGB(cmsCreate_sRGBProfileTHR(context));
    made.layout = layout;
    if (made.takeMatrix(profile, sRGB.get()))
        return true;
    // Alpha, or the filler, is left where it is: the pixels are converted in place.
    made.transform.reset(cmsCreateTransformTHR(context, profile, inputFormatOf(layout, space), sRGB.get(),
                                               outputFormatOf(layout), INTENT_PERCEPTUAL, cmsFLAGS_NOCACHE));
    if (!made.transform) {
        problem = "damaged colour profile ignored (" +
                  (made.errors.empty() ? std::string("it converts no colours") : made.errors) + ")";
        return false;
    }
    if (space == cmsSigGrayData)
        made.takeGrey();
    return true;
}

// Made, the transform keeps no more complaints: it converts on several
// threads at once.
void stopKeepingErrors(Transform& made)
{
    cmsSetLogErrorHandlerTHR(made.context.get(), nullptr);
}

// One that leaves every colour as it is is not worth running.
bool worthRunning(const Transform& made, bool built)
{
    return built && !made.changesNothing();
}

std::shared_ptr<Transform> newTransform()
{
    auto made = std::make_shared<Transform>();
    made->context.reset(cmsCreateContext(nullptr, &made->errors));
    if (made->context)
        cmsSetLogErrorHandlerTHR(made->context.get(), keepError);
    return made;
}

// A transfer of H.273 as Little CMS's curve; none for those we do not show
// (logarithmic, HDR).
cmsToneCurve* transferCurve(cmsContext context, int transfer)
{
    switch (transfer) {
    case 2:    // unspecified: taken as sRGB
    case 13: {   // sRGB
        const cmsFloat64Number sRGB[5] = {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045};
        return cmsBuildParametricToneCurve(context, 4, sRGB);
    }
    case 1:
    case 6:
    case 14:
    case 15: {   // BT.709 and its kin: the inverse of the camera's curve
        const cmsFloat64Number bt709[5] = {1 / 0.45, 1 / 1.099, 0.099 / 1.099, 1 / 4.5, 0.081};
        return cmsBuildParametricToneCurve(context, 4, bt709);
    }
    case 4:
        return cmsBuildGamma(context, 2.2);
    case 5:
        return cmsBuildGamma(context, 2.8);
    case 8:
        return cmsBuildGamma(context, 1.0);
    default:
        return nullptr;
    }
}

std::shared_ptr<const ColourTransform> fromICC(const std::uint8_t* bytes, std::size_t size, PixelLayout layout,
                                               std::string& problem)
{
    std::shared_ptr<Transform> made = newTransform();
    if (!made->context) {
        problem = "colour profile ignored (Little CMS could not start)";
        return nullptr;
    }
    bool built = false;
    {
        const Profile profile(
            cmsOpenProfileFromMemTHR(made->context.get(), bytes, static_cast<cmsUInt32Number>(size)));
        built = build(*made, profile.get(), layout, problem);
    }
    stopKeepingErrors(*made);
    return worthRunning(*made, built) ? made : nullptr;
}

std::shared_ptr<const ColourTransform> fromCodedColour(const CodedColour& colour, PixelLayout layout,
                                                       std::string& problem)
{
    std::shared_ptr<Transform> made = newTransform();
    cmsContext context = made->context.get();
    if (!context) {
        problem = "colour of the image ignored (Little CMS could not start)";
        return nullptr;
    }
    cmsToneCurve* curve = transferCurve(context, colour.transfer);
    if (!curve) {
        problem = "colour of the image ignored (its transfer, " + std::to_string(colour.transfer) +
                  " in H.273, is not one shown here)";
        return nullptr;
    }
    const cmsCIExyY white{colour.white[0], colour.white[1], 1.0};
    const cmsCIExyYTRIPLE primaries{{colour.red[0], colour.red[1], 1.0},
                                    {colour.green[0], colour.green[1], 1.0},
                                    {colour.blue[0], colour.blue[1], 1.0}};
    cmsToneCurve* curves[3] = {curve, curve, curve};
    bool built = false;
    {
        const Profile profile(cmsCreateRGBProfileTHR(context, &white, &primaries, curves));
        cmsFreeToneCurve(curve);
        built = build(*made, profile.get(), layout, problem);
    }
    stopKeepingErrors(*made);
    return worthRunning(*made, built) ? made : nullptr;
}

}

}

extern "C" __attribute__((visibility("default"))) const imageio::ColourTransforms pelorinColourTransforms{
    imageio::fromICC, imageio::fromCodedColour};
