// Photos with embedded colour profiles come out in sRGB: the same picture
// saved in sRGB and in a wider space, with that space's profile, decodes to
// the same pixels within rounding. The wider pictures are made here with
// Little CMS, from Debian's profiles (colord-data) or profiles it builds.

#include "AVIFAndJPEGXLEncoders.h"
#include "ImageTestSupport.h"
#include "LogCapture.h"

#include "Foundation/NSData.h"
#include "ImageIO/ColorProfile.h"
#include "UIKit/UIImage.h"

#include <gtest/gtest.h>

#include <lcms2.h>
#include <png.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr std::size_t width = 128, height = 64, block = 16;

// Flat 16 x 16 blocks (whole blocks of JPEG's subsampled colour) of greys,
// skin and sky, strong primaries and mixes: every colour within sRGB.
const std::vector<std::array<std::uint8_t, 3>> colours{
    {0, 0, 0},       {64, 64, 64},    {128, 128, 128}, {192, 192, 192}, {255, 255, 255}, {224, 172, 140},
    {110, 160, 220}, {60, 120, 40},   {255, 0, 0},     {0, 255, 0},     {0, 0, 255},     {255, 255, 0},
    {0, 255, 255},   {255, 0, 255},   {200, 40, 40},   {40, 200, 40},   {40, 40, 200},   {250, 200, 20},
    {90, 30, 120},   {20, 90, 90},    {230, 120, 30},  {150, 150, 60},  {180, 60, 120},  {10, 20, 30},
    {240, 240, 220}, {128, 64, 32},   {32, 64, 128},   {64, 128, 32},   {100, 100, 140}, {170, 210, 180},
    {255, 160, 160}, {16, 16, 16},
};

// 3 bytes a pixel.
Bytes sRGBPicture()
{
    Bytes pixels;
    for (std::size_t y = 0; y < height; ++y)
        for (std::size_t x = 0; x < width; ++x) {
            const auto& colour = colours[(y / block) * (width / block) + x / block];
            pixels.insert(pixels.end(), colour.begin(), colour.end());
        }
    return pixels;
}

Bytes profileBytes(cmsHPROFILE profile)
{
    cmsUInt32Number size = 0;
    cmsSaveProfileToMem(profile, nullptr, &size);
    Bytes bytes(size);
    cmsSaveProfileToMem(profile, bytes.data(), &size);
    return bytes;
}

// Display P3: the DCI-P3 primaries, D65 white, sRGB's curve.
Bytes displayP3()
{
    const cmsCIExyY white{0.3127, 0.3290, 1.0};
    const cmsCIExyYTRIPLE primaries{{0.680, 0.320, 1.0}, {0.265, 0.690, 1.0}, {0.150, 0.060, 1.0}};
    const cmsFloat64Number sRGBCurve[5] = {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045};
    cmsToneCurve* curve = cmsBuildParametricToneCurve(nullptr, 4, sRGBCurve);
    cmsToneCurve* curves[3] = {curve, curve, curve};
    cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
    Bytes bytes = profileBytes(profile);
    cmsCloseProfile(profile);
    cmsFreeToneCurve(curve);
    return bytes;
}

// The picture's pixels in the profile's space (`format` Little CMS's, e.g.
// TYPE_RGB_8), or, `back`, the pixels in that space in sRGB, as a colour
// managed viewer shows them.
Bytes convertedTo(const Bytes& profile, const Bytes& pixels, cmsUInt32Number format, int components, bool back = false)
{
    cmsHPROFILE sRGB = cmsCreate_sRGBProfile();
    cmsHPROFILE other = cmsOpenProfileFromMem(profile.data(), static_cast<cmsUInt32Number>(profile.size()));
    cmsHTRANSFORM transform = back ? cmsCreateTransform(other, format, sRGB, TYPE_RGB_8, INTENT_PERCEPTUAL, 0)
                                   : cmsCreateTransform(sRGB, TYPE_RGB_8, other, format, INTENT_PERCEPTUAL, 0);
    const std::size_t count = pixels.size() / (back ? components : 3);
    Bytes converted(count * (back ? 3 : components));
    cmsDoTransform(transform, pixels.data(), converted.data(), static_cast<cmsUInt32Number>(count));
    cmsDeleteTransform(transform);
    cmsCloseProfile(other);
    cmsCloseProfile(sRGB);
    return converted;
}

Bytes withAlpha(const Bytes& rgb)
{
    Bytes rgba;
    for (std::size_t i = 0; i < rgb.size(); i += 3)
        rgba.insert(rgba.end(), {rgb[i], rgb[i + 1], rgb[i + 2], 255});
    return rgba;
}

struct Space {
    const char* name;
    Bytes profile;
    int roundTrip;   // how far sRGB's colours move, stored in 8 bits of the space and back
};

std::vector<Space> spaces()
{
    return {{"Adobe RGB", colordProfile("AdobeRGB1998"), 3},
            {"ProPhoto RGB", colordProfile("ProPhotoRGB"), 8},
            {"Display P3", displayP3(), 3}};
}

struct Encoding {
    const char* name;
    std::function<Bytes(const Bytes& rgb, const Bytes& profile)> file;
    bool lossless;
};

std::vector<Encoding> encodings()
{
    return {
        {"PNG",
         [](const Bytes& rgb, const Bytes& profile) {
             PNGOptions options;
             options.iccProfile = profile;
             return encodePNG(width, height, rgb, options);
         },
         true},
        {"JPEG, its profile in three APP2 segments",
         [](const Bytes& rgb, const Bytes& profile) {
             JPEGOptions options;
             options.quality = 100;
             options.iccProfile = profile;
             options.iccParts = 3;
             return encodeJPEG(width, height, rgb, options);
         },
         false},
        {"WebP lossless",
         [](const Bytes& rgb, const Bytes& profile) { return encodeWebP(width, height, withAlpha(rgb), true, profile); },
         true},
        {"HEIC",
         [](const Bytes& rgb, const Bytes& profile) { return encodeHEIC(width, height, rgb, false, 1, profile); },
         false},
        {"AVIF",
         [](const Bytes& rgb, const Bytes& profile) {
             std::string missing;
             return encodeAVIF(eightBitSamples(width, height, rgb, 3), AVIFOptions{.iccProfile = profile}, missing);
         },
         false},
        {"JPEG XL lossless",
         [](const Bytes& rgb, const Bytes& profile) {
             return encodeJPEGXL(eightBitSamples(width, height, rgb, 3),
                                 JPEGXLOptions{.lossless = true, .iccProfile = profile});
         },
         true},
    };
}

// The image's pixels, 3 bytes each.
Bytes rgbOf(CGImage* image)
{
    Bytes rgb;
    for (std::size_t y = 0; y < CGImageGetHeight(image); ++y)
        for (std::size_t x = 0; x < CGImageGetWidth(image); ++x) {
            const Colour pixel = pixelAt(image, x, y);
            rgb.insert(rgb.end(), pixel.begin(), pixel.begin() + 3);
        }
    return rgb;
}

// Over the blocks' insides: a JPEG's colour is smoothed across their edges.
int largestDifference(CGImage* image, const Bytes& rgb)
{
    int largest = 0;
    const auto inside = [](std::size_t at) { return at % block >= 2 && at % block < block - 2; };
    for (std::size_t y = 0; y < height; ++y)
        for (std::size_t x = 0; x < width; ++x) {
            if (!inside(x) || !inside(y))
                continue;
            const Colour pixel = pixelAt(image, x, y);
            for (int c = 0; c < 3; ++c)
                largest = std::max(largest, std::abs(int(pixel[c]) - int(rgb[(y * width + x) * 3 + c])));
        }
    return largest;
}

// Each decodes to what a colour-managed viewer shows (Little CMS's own
// conversion of the stored pixels), and so to the sRGB picture within the
// rounding of its 8-bit storage; its thumbnails too.
TEST(ColorProfiles, APictureInAWiderSpaceDecodesToItsSRGBPixels)
{
    const Bytes picture = sRGBPicture();
    for (const Space& space : spaces()) {
        ASSERT_FALSE(space.profile.empty()) << space.name << ": no profile";
        const Bytes stored = convertedTo(space.profile, picture, TYPE_RGB_8, 3);
        for (const Encoding& encoding : encodings()) {
            SCOPED_TRACE(std::string(space.name) + " in " + encoding.name);
            const Bytes file = encoding.file(stored, space.profile);
            if (file.empty())
                continue;   // libheif without an HEVC encoder here
            std::string failure, warning;
            Ref<CGImage> image = decodeWhole(file, &failure, &warning);
            ASSERT_TRUE(image) << failure;
            EXPECT_EQ(warning, "");
            // Shown as if sRGB, the stored pixels would be far off.
            Ref<CGImage> plain = decodeWhole(encoding.file(stored, {}));
            ASSERT_TRUE(plain);
            EXPECT_GT(largestDifference(plain, picture), 20);
            EXPECT_LE(largestDifference(image, convertedTo(space.profile, rgbOf(plain), TYPE_RGB_8, 3, true)), 1);
            if (encoding.lossless) {
                EXPECT_LE(largestDifference(image, picture), space.roundTrip);
            }

            Ref<CGImage> thumbnail = sourceOf(file)->createThumbnail(width / 2, failure);
            ASSERT_TRUE(thumbnail) << failure;
            const Colour shown = pixelAt(thumbnail, 20, 12), whole = pixelAt(image, 41, 25);
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(shown[c], whole[c], 2) << "thumbnail";
        }
    }
}

double averageDifference(CGImage* image, const Bytes& rgb)
{
    double total = 0;
    for (std::size_t y = 0; y < height; ++y)
        for (std::size_t x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c)
                total += std::abs(int(pixelAt(image, x, y)[c]) - int(rgb[(y * width + x) * 3 + c]));
    return total / double(width * height * 3);
}

// A lossy JPEG XL holds its colours in libjxl's own space (XYB), converted
// from the profile's when it was made, and libjxl renders them in sRGB: the
// sRGB picture within the coding's error (largest at the edge of the gamut,
// where sRGB's curve is steep), where the stored pixels are far off.
TEST(ColorProfiles, ALossyJPEGXLInAWiderSpaceIsRenderedInSRGB)
{
    const Bytes picture = sRGBPicture();
    for (const Space& space : spaces()) {
        SCOPED_TRACE(space.name);
        const Bytes stored = convertedTo(space.profile, picture, TYPE_RGB_8, 3);
        const Bytes file =
            encodeJPEGXL(eightBitSamples(width, height, stored, 3), JPEGXLOptions{.iccProfile = space.profile});
        std::string failure, warning;
        Ref<CGImage> image = decodeWhole(file, &failure, &warning);
        ASSERT_TRUE(image) << failure;
        EXPECT_EQ(warning, "");
        EXPECT_LE(averageDifference(image, picture), 4.0);
        EXPECT_GE(averageDifference(image, stored), 8.0);
    }
}

// Greys under a grey profile (a curve of 1.8), in a grey PNG.
TEST(ColorProfiles, AGreyProfileConvertsGreys)
{
    cmsToneCurve* curve = cmsBuildGamma(nullptr, 1.8);
    cmsHPROFILE grey = cmsCreateGrayProfile(cmsD50_xyY(), curve);
    const Bytes profile = profileBytes(grey);
    cmsCloseProfile(grey);
    cmsFreeToneCurve(curve);
    const Bytes picture = sRGBPicture();
    Bytes greys;
    for (std::size_t i = 0; i < picture.size(); i += 3)
        greys.insert(greys.end(), {picture[i], picture[i], picture[i]});
    const Bytes stored = convertedTo(profile, greys, TYPE_GRAY_8, 1);
    PNGOptions options;
    options.colorType = PNG_COLOR_TYPE_GRAY;
    options.iccProfile = profile;
    std::string failure;
    Ref<CGImage> image = decodeWhole(encodePNG(width, height, stored, options), &failure);
    ASSERT_TRUE(image) << failure;
    EXPECT_LE(largestDifference(image, greys), 2);
}

// An EXIF thumbnail is in the photo's colours, and its profile converts it.
// Here it is all skin, in Adobe RGB, unlike the photo.
TEST(ColorProfiles, ACamerasThumbnailIsConvertedByThePhotosProfile)
{
    const Space adobe = spaces()[0];
    const Bytes skin = convertedTo(adobe.profile, {224, 172, 140}, TYPE_RGB_8, 3);
    Bytes flat;
    for (std::size_t i = 0; i < width * height; ++i)
        flat.insert(flat.end(), skin.begin(), skin.end());
    JPEGOptions cameraThumbnail;
    cameraThumbnail.quality = 100;
    JPEGOptions options = cameraThumbnail;
    options.iccProfile = adobe.profile;
    options.app1 = exifBlock(1, encodeJPEG(width, height, flat, cameraThumbnail));
    const Bytes photo = encodeJPEG(width, height, convertedTo(adobe.profile, sRGBPicture(), TYPE_RGB_8, 3), options);
    std::string failure;
    Ref<CGImage> thumbnail = sourceOf(photo)->createThumbnail(width / 2, failure);
    ASSERT_TRUE(thumbnail) << failure;
    const Colour shown = pixelAt(thumbnail, 20, 12);
    EXPECT_NEAR(shown[0], 224, 3);
    EXPECT_NEAR(shown[1], 172, 3);
    EXPECT_NEAR(shown[2], 140, 3);
}

struct DamagedCase {
    const char* name;
    std::function<Bytes()> file;
    const char* reason;
};

Bytes jpegWithProfile(const Bytes& profile, int parts = 1)
{
    JPEGOptions options;
    options.quality = 100;
    options.iccProfile = profile;
    options.iccParts = parts;
    return encodeJPEG(width, height, sRGBPicture(), options);
}

Bytes halfOf(Bytes bytes)
{
    bytes.resize(bytes.size() / 2);
    return bytes;
}

// A profile with its whole tag table (after the 128-byte header, a count
// then 12 bytes a tag) overwritten.
Bytes withBrokenTags(Bytes bytes)
{
    const std::size_t count = std::size_t{bytes[128]} << 24 | std::size_t{bytes[129]} << 16 |
                              std::size_t{bytes[130]} << 8 | bytes[131];
    for (std::size_t i = 132; i < 132 + 12 * count && i < bytes.size(); ++i)
        bytes[i] = 0xEE;
    return bytes;
}

// A profile whose segments disagree on how many there are.
Bytes jpegWithDisagreeingSegments()
{
    Bytes file = jpegWithProfile(spaces()[0].profile, 2);
    for (std::size_t i = 0; i + 16 < file.size(); ++i)
        if (std::memcmp(&file[i], "ICC_PROFILE", 12) == 0 && file[i + 12] == 2) {
            file[i + 13] = 3;
            break;
        }
    return file;
}

void putBigEndian(Bytes& bytes, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.push_back(std::uint8_t(value >> shift));
}

// A PNG of the picture with an iCCP chunk of these bytes, which libpng's
// writer would not take, put in by hand after the header chunk.
Bytes pngWithProfileChunk(const Bytes& profile)
{
    Bytes file = encodePNG(width, height, sRGBPicture(), PNGOptions{});
    uLongf packedSize = compressBound(static_cast<uLong>(profile.size()));
    Bytes packed(packedSize);
    compress(packed.data(), &packedSize, profile.data(), static_cast<uLong>(profile.size()));
    Bytes body{'i', 'C', 'C', 'P', 'p', 0, 0};
    body.insert(body.end(), packed.begin(), packed.begin() + static_cast<std::ptrdiff_t>(packedSize));
    Bytes chunk;
    putBigEndian(chunk, static_cast<std::uint32_t>(body.size() - 4));
    chunk.insert(chunk.end(), body.begin(), body.end());
    putBigEndian(chunk, static_cast<std::uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size()))));
    file.insert(file.begin() + 33, chunk.begin(), chunk.end());
    return file;
}

const DamagedCase damagedCases[] = {
    {"JPEG whose profile is no profile", [] { return jpegWithProfile(Bytes(400, 'x')); }, "damaged colour profile"},
    {"JPEG whose profile breaks off", [] { return jpegWithProfile(halfOf(spaces()[0].profile)); },
     "damaged colour profile"},
    {"JPEG whose profile's tags are broken", [] { return jpegWithProfile(withBrokenTags(spaces()[1].profile)); },
     "damaged colour profile"},
    {"JPEG whose profile's segments disagree", jpegWithDisagreeingSegments, "damaged colour profile"},
    {"JPEG whose profile is for Lab",
     [] {
         cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
         const Bytes profile = profileBytes(lab);
         cmsCloseProfile(lab);
         return jpegWithProfile(profile);
     },
     "colour profile ignored"},
    {"PNG whose profile is no profile", [] { return pngWithProfileChunk(Bytes(400, 'x')); }, "damaged colour profile"},
    {"PNG whose profile's tags are broken", [] { return pngWithProfileChunk(withBrokenTags(spaces()[0].profile)); },
     "damaged colour profile"},
    {"WebP whose profile is no profile",
     [] { return encodeWebP(width, height, withAlpha(sRGBPicture()), true, Bytes(400, 'x')); },
     "damaged colour profile"},
};

// The photo shows, as sRGB, and one log line names it and says why.
TEST(ColorProfiles, ADamagedProfileIsIgnoredWithOneLogLine)
{
    for (const DamagedCase& row : damagedCases) {
        SCOPED_TRACE(row.name);
        const Bytes file = row.file();
        std::string failure, warning;
        Ref<CGImage> image = decodeWhole(file, &failure, &warning);
        ASSERT_TRUE(image) << failure;
        EXPECT_LE(largestDifference(image, sRGBPicture()), 6);
        EXPECT_NE(warning.find(row.reason), std::string::npos) << warning;

        LogCapture log;
        Ref<UIImage> shown = UIImage::imageWithData(NSData::dataWithBytes(file.data(), file.size()));
        ASSERT_TRUE(shown);
        EXPECT_TRUE(shown->CGImage()->pixels());   // decoded when drawn
        const std::vector<std::string>& lines = log.messages();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find("image data: "), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find(row.reason), std::string::npos) << lines[0];
    }
}

// An sRGB profile changes nothing, and nothing is said of it.
// Colour coded by numbers (H.273, as HEIF and AVIF give it): sRGB's changes
// nothing and says nothing; a transfer not shown here, or primaries that
// are no chromaticities, are ignored with the reason.
TEST(ColorProfiles, CodedColourIsConvertedOrIgnoredWithItsReason)
{
    const imageio::CodedColour displayP3{12, 13, {0.680, 0.320}, {0.265, 0.690}, {0.150, 0.060}, {0.3127, 0.3290}};
    imageio::CodedColour pq = displayP3;
    pq.transfer = 16;
    imageio::CodedColour nonsense = displayP3;
    nonsense.red[0] = 1.5;
    const struct {
        const char* name;
        imageio::CodedColour colour;
        bool converts;
        const char* problem;
    } cases[] = {
        {"sRGB", imageio::CodedColour{}, false, ""},
        {"Display P3", displayP3, true, ""},
        {"a PQ transfer", pq, false, "colour of the image ignored (its transfer, 16 in H.273, is not one shown here)"},
        {"primaries out of range", nonsense, false, "colour of the image ignored (its primaries are not chromaticities)"},
    };
    for (const auto& [name, colour, converts, problem] : cases) {
        SCOPED_TRACE(name);
        std::string said;
        const imageio::ColorConversion conversion =
            imageio::ColorConversion::fromCodedColour(colour, imageio::PixelLayout::rgba, said);
        EXPECT_EQ(static_cast<bool>(conversion), converts);
        EXPECT_EQ(said, problem);
    }
}

TEST(ColorProfiles, AnSRGBProfileLeavesThePixelsAsTheyAre)
{
    const Bytes picture = sRGBPicture();
    PNGOptions options;
    options.iccProfile = colordProfile("sRGB");
    ASSERT_FALSE(options.iccProfile.empty());
    std::string failure, warning;
    Ref<CGImage> image = decodeWhole(encodePNG(width, height, picture, options), &failure, &warning);
    ASSERT_TRUE(image) << failure;
    EXPECT_EQ(largestDifference(image, picture), 0);
    EXPECT_EQ(warning, "");
}

}

namespace {

// The ink sum as the decoder makes light of CMYK without a profile, but
// with cyan and magenta swapped: Lab, sampled on a grid for a CMYK profile.
cmsInt32Number swappedInks(const cmsUInt16Number in[], cmsUInt16Number out[], void* toLab)
{
    const double c = in[1] / 65535.0, m = in[0] / 65535.0, y = in[2] / 65535.0, k = in[3] / 65535.0;
    const double rgb[3] = {(1 - c) * (1 - k), (1 - m) * (1 - k), (1 - y) * (1 - k)};
    cmsCIELab lab;
    cmsDoTransform(static_cast<cmsHTRANSFORM>(toLab), rgb, &lab, 1);
    cmsFloat2LabEncodedV2(out, &lab);
    return TRUE;
}

Bytes swappedInksProfile()
{
    cmsHPROFILE sRGB = cmsCreate_sRGBProfile();
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    cmsHTRANSFORM toLab = cmsCreateTransform(sRGB, TYPE_RGB_DBL, lab, TYPE_Lab_DBL, INTENT_RELATIVE_COLORIMETRIC, 0);
    cmsHPROFILE profile = cmsCreateProfilePlaceholder(nullptr);
    cmsSetProfileVersion(profile, 2.1);   // a 16-bit table of version 2, in its Lab encoding
    cmsSetDeviceClass(profile, cmsSigInputClass);
    cmsSetColorSpace(profile, cmsSigCmykData);
    cmsSetPCS(profile, cmsSigLabData);
    cmsPipeline* pipeline = cmsPipelineAlloc(nullptr, 4, 3);
    cmsStage* grid = cmsStageAllocCLut16bit(nullptr, 17, 4, 3, nullptr);
    cmsStageSampleCLut16bit(grid, swappedInks, toLab, 0);
    cmsPipelineInsertStage(pipeline, cmsAT_BEGIN, grid);
    cmsWriteTag(profile, cmsSigAToB0Tag, pipeline);
    cmsWriteTag(profile, cmsSigMediaWhitePointTag, cmsD50_XYZ());
    const Bytes bytes = profileBytes(profile);
    cmsPipelineFree(pipeline);
    cmsCloseProfile(profile);
    cmsDeleteTransform(toLab);
    cmsCloseProfile(lab);
    cmsCloseProfile(sRGB);
    return bytes;
}

// A CMYK JPEG with a profile is converted by it, not by the ink sum; as
// Adobe's files store them (inverted) or not.
TEST(ColorProfiles, ACMYKProfileTakesThePlaceOfTheInkSum)
{
    const Bytes profile = swappedInksProfile();
    for (bool adobe : {true, false}) {
        SCOPED_TRACE(adobe ? "inverted, with Adobe's marker" : "as inks");
        // Cyan, magenta, yellow, and a grey of some black.
        Quadrants inks{{255, 0, 0, 0}, {0, 255, 0, 0}, {0, 0, 255, 0}, {0, 0, 0, 128}};
        Quadrants swapped{{0, 255, 0, 0}, {255, 0, 0, 0}, {0, 0, 255, 0}, {0, 0, 0, 128}};
        for (Quadrants* q : {&inks, &swapped})
            for (Colour* colour : {&q->topLeft, &q->topRight, &q->bottomLeft, &q->bottomRight})
                for (std::uint8_t& ink : *colour)
                    ink = adobe ? std::uint8_t(255 - ink) : ink;
        JPEGOptions options;
        options.components = 4;
        options.adobeMarker = adobe;
        options.quality = 100;
        const Bytes plain = encodeJPEG(width, height, quadrantPixels(width, height, swapped, 4), options);
        options.iccProfile = profile;
        const Bytes withProfile = encodeJPEG(width, height, quadrantPixels(width, height, inks, 4), options);
        std::string failure, warning;
        Ref<CGImage> expected = decodeWhole(plain, &failure);
        Ref<CGImage> image = decodeWhole(withProfile, &failure, &warning);
        ASSERT_TRUE(expected && image) << failure;
        EXPECT_EQ(warning, "");
        for (std::size_t y : {height / 4, 3 * height / 4})
            for (std::size_t x : {width / 4, 3 * width / 4}) {
                const Colour shown = pixelAt(image, x, y), meant = pixelAt(expected, x, y);
                for (int c = 0; c < 4; ++c)
                    EXPECT_NEAR(shown[c], meant[c], 6) << "at " << x << ", " << y;
            }
    }
}

}
