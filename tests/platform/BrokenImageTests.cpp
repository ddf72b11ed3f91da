// Broken, short, oversized and foreign files: each is refused, or shown as
// far as it goes, and says so in exactly one log line naming the file.

#include "AVIFAndJPEGXLEncoders.h"
#include "ImageTestSupport.h"
#include "LogCapture.h"
#include "ScratchFolder.h"

#include "Foundation/NSData.h"
#include "UIKit/UIImage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

namespace {

constexpr std::size_t side = 64;

// Pixels that do not compress, so that half a file holds about half its rows.
Bytes noise(std::size_t count, unsigned modulo = 256)
{
    Bytes bytes(count);
    std::uint32_t state = 12345;
    for (std::uint8_t& byte : bytes) {
        state = state * 1103515245u + 12345u;
        byte = static_cast<std::uint8_t>((state >> 16) % modulo);
    }
    return bytes;
}

Bytes noisyAVIF()
{
    std::string missing;
    return encodeAVIF(eightBitSamples(side, side, noise(side * side * 3), 3), AVIFOptions{}, missing);
}

Bytes noisyJPEGXL(bool lossless)
{
    return encodeJPEGXL(eightBitSamples(side, side, noise(side * side * 3), 3), JPEGXLOptions{.lossless = lossless});
}

Bytes firstPart(Bytes file, double share)
{
    file.resize(static_cast<std::size_t>(file.size() * share));
    return file;
}

Bytes noisyJPEG(bool progressive)
{
    JPEGOptions options;
    options.progressive = progressive;
    return encodeJPEG(side, side, noise(side * side * 3), options);
}

Bytes noisyPNG() { return encodePNG(side, side, noise(side * side * 3), PNGOptions{}); }

Bytes noisyGIF(int transparentIndex = -1, bool interlaced = false)
{
    GIFFrame frame;
    frame.width = frame.height = int(side);
    frame.indices = noise(side * side, 4);
    frame.transparentIndex = transparentIndex;
    frame.interlaced = interlaced;
    return encodeGIF(int(side), int(side), {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}}, {frame});
}

// Noise in every colour component; with four components, alpha is opaque
// or, when asked, the same translucent value throughout (so that a lossy
// WebP's alpha, which comes first, is a small part of its file).
Bytes noisyPixels(int components, bool translucent = false)
{
    Bytes pixels = noise(side * side * components);
    if (components == 4)
        for (std::size_t i = 3; i < pixels.size(); i += 4)
            pixels[i] = translucent ? 160 : 255;
    return pixels;
}

std::size_t markerAt(const Bytes& jpeg, std::uint8_t marker)
{
    for (std::size_t i = 2; i + 1 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == marker)
            return i;
    return 0;
}

// The baseline frame header's height and width.
Bytes jpegSized(unsigned width, unsigned height)
{
    Bytes file = noisyJPEG(false);
    const std::size_t frame = markerAt(file, 0xC0);
    file[frame + 5] = std::uint8_t(height >> 8);
    file[frame + 6] = std::uint8_t(height);
    file[frame + 7] = std::uint8_t(width >> 8);
    file[frame + 8] = std::uint8_t(width);
    return file;
}

Bytes jpegCutAfterScanHeader()
{
    Bytes file = noisyJPEG(false);
    const std::size_t scan = markerAt(file, 0xDA);
    file.resize(scan + 2 + ((std::size_t{file[scan + 2]} << 8) | file[scan + 3]));
    return file;
}

void putBigEndian(Bytes& file, std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        file[at + i] = std::uint8_t(value >> (24 - 8 * i));
}

// The header chunk's sides, with its checksum made right again unless asked not to.
Bytes pngSized(std::uint32_t width, std::uint32_t height, bool fixChecksum = true)
{
    Bytes file = noisyPNG();
    putBigEndian(file, 16, width);
    putBigEndian(file, 20, height);
    if (fixChecksum)
        putBigEndian(file, 29, static_cast<std::uint32_t>(crc32(0, file.data() + 12, 17)));
    return file;
}

Bytes gifScreenSized(unsigned width, unsigned height)
{
    Bytes file = noisyGIF();
    file[6] = std::uint8_t(width);
    file[7] = std::uint8_t(width >> 8);
    file[8] = std::uint8_t(height);
    file[9] = std::uint8_t(height >> 8);
    return file;
}

// The first frame's descriptor, after the screen's and the four-colour palette.
Bytes gifFrameSized(unsigned width, unsigned height)
{
    Bytes file = noisyGIF();
    const std::size_t frame = 13 + 4 * 3;
    file[frame + 5] = std::uint8_t(width);
    file[frame + 6] = std::uint8_t(width >> 8);
    file[frame + 7] = std::uint8_t(height);
    file[frame + 8] = std::uint8_t(height >> 8);
    return file;
}

Bytes noisyWebP(bool lossless = true, bool translucent = false)
{
    return encodeWebP(side, side, noisyPixels(4, translucent), lossless);
}

// An animation's extended header holds the canvas: 24 bits a side, less one.
Bytes webpCanvasSized(std::uint32_t width, std::uint32_t height)
{
    // Two frames that differ, or the encoder writes a still image.
    Bytes file = encodeAnimatedWebP(side, side, noise(side * side * 4), Bytes(side * side * 4, 255));
    for (int i = 0; i < 3; ++i) {
        file[24 + i] = std::uint8_t((width - 1) >> (8 * i));
        file[27 + i] = std::uint8_t((height - 1) >> (8 * i));
    }
    return file;
}

// A file the image source's fuzz target found, kept in its corpus.
Bytes fromCorpus(const char* name)
{
    Bytes bytes;
    if (std::FILE* file = std::fopen((std::string(IMAGE_SOURCE_CORPUS "/") + name).c_str(), "rb")) {
        std::uint8_t chunk[4096];
        for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, file)) > 0;)
            bytes.insert(bytes.end(), chunk, chunk + got);
        std::fclose(file);
    }
    return bytes;
}

// topOnly: the rows the file holds, then mid grey, opaque (no image without
// alpha may be seen through); topThenClear: then transparent, for an image with alpha.
enum class Outcome { whole, topOnly, topThenClear, refused };

struct BrokenCase {
    const char* name;
    std::function<Bytes()> file;
    Outcome outcome;
    const char* reason;   // in the log line; none for a sound file
};

const BrokenCase brokenCases[] = {
    {"a sound JPEG", [] { return noisyJPEG(false); }, Outcome::whole, nullptr},
    {"empty", [] { return Bytes{}; }, Outcome::refused, "empty"},
    {"garbage", [] { return Bytes(std::begin("these are words, not a photo"), std::end("these are words, not a photo")); },
     Outcome::refused, "not an image"},
    {"JPEG cut in half", [] { return firstPart(noisyJPEG(false), 0.5); }, Outcome::topOnly, "ends early"},
    {"JPEG without its end marker",
     [] {
         Bytes file = noisyJPEG(false);
         file.resize(file.size() - 2);
         return file;
     },
     Outcome::whole, "ends early"},
    {"JPEG with an end marker amid its scan",
     [] {
         Bytes file = noisyJPEG(false);
         std::size_t middle = file.size() / 2;
         while (file[middle - 1] == 0xFF)
             ++middle;
         file[middle] = 0xFF;
         file[middle + 1] = 0xD9;
         return file;
     },
     Outcome::topOnly, "damaged JPEG data"},
    {"progressive JPEG cut short", [] { return firstPart(noisyJPEG(true), 0.6); }, Outcome::whole, "ends early"},
    {"JPEG cut before its first rows", jpegCutAfterScanHeader, Outcome::refused, "before its first rows"},
    {"JPEG header alone", [] { return Bytes{0xFF, 0xD8, 0xFF}; }, Outcome::refused, "broken JPEG data"},
    {"JPEG of no width", [] { return jpegSized(0, 64); }, Outcome::refused, "broken JPEG data"},
    {"JPEG claiming 65000 x 65000", [] { return jpegSized(65000, 65000); }, Outcome::refused, "too large"},
    {"PNG cut in half", [] { return firstPart(noisyPNG(), 0.5); }, Outcome::topOnly, "ends early"},
    {"interlaced PNG cut in its last pass",
     [] {
         PNGOptions options;
         options.interlaced = true;
         return firstPart(encodePNG(side, side, noise(side * side * 3), options), 0.7);
     },
     Outcome::whole, "ends early"},
    {"interlaced PNG cut in its first pass",
     [] {
         PNGOptions options;
         options.interlaced = true;
         // Large enough that its first pass spans more than one read of its data.
         return firstPart(encodePNG(4 * side, 4 * side, noise(16 * side * side * 3), options), 0.01);
     },
     Outcome::topOnly, "ends early"},
    {"PNG with alpha cut in half",
     [] {
         PNGOptions options;
         options.colorType = PNG_COLOR_TYPE_RGBA;
         return firstPart(encodePNG(side, side, noisyPixels(4, true), options), 0.5);
     },
     Outcome::topThenClear, "ends early"},
    {"PNG signature alone", [] { return Bytes{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}; }, Outcome::refused,
     "broken PNG data"},
    {"PNG of no width", [] { return pngSized(0, 64); }, Outcome::refused, "broken PNG data"},
    {"PNG with a damaged header", [] { return pngSized(64, 65, false); }, Outcome::refused, "broken PNG data"},
    {"PNG claiming 20000 x 20000", [] { return pngSized(20000, 20000); }, Outcome::refused, "too large"},
    // Fewer pixels than the limit, but more than its data could make.
    {"PNG claiming 16000 x 16000 with the data of 64 x 64", [] { return pngSized(16000, 16000); }, Outcome::refused,
     "are too few for 16000 x 16000 pixels"},
    {"GIF cut in half", [] { return firstPart(noisyGIF(), 0.5); }, Outcome::topOnly, "broken GIF data"},
    {"interlaced GIF cut in half", [] { return firstPart(noisyGIF(-1, true), 0.5); }, Outcome::topOnly,
     "broken GIF data"},
    {"GIF with a transparent colour cut in half", [] { return firstPart(noisyGIF(3), 0.5); }, Outcome::topThenClear,
     "broken GIF data"},
    {"GIF without a frame", [] { return firstPart(noisyGIF(), 0.02); }, Outcome::refused, "broken GIF data"},
    {"GIF claiming 65535 x 65535", [] { return gifScreenSized(65535, 65535); }, Outcome::refused, "too large"},
    {"GIF frame claiming 16000 x 16000 with the data of 64 x 64",
     [] { return gifFrameSized(16000, 16000); }, Outcome::refused, "are too few for a frame of 16000 x 16000 pixels"},
    {"WebP cut in half", [] { return firstPart(noisyWebP(), 0.5); }, Outcome::topOnly, "ends early"},
    {"lossy WebP cut in half", [] { return firstPart(noisyWebP(false), 0.5); }, Outcome::topOnly, "ends early"},
    {"lossy WebP with alpha cut in half", [] { return firstPart(noisyWebP(false, true), 0.5); },
     Outcome::topThenClear, "ends early"},
    {"WebP header alone", [] { return firstPart(noisyWebP(), 0.1); }, Outcome::refused, "broken WebP data"},
    {"WebP claiming 20000 x 20000", [] { return webpCanvasSized(20000, 20000); }, Outcome::refused, "too large"},
    {"HEIC cut in half",
     [] { return firstPart(encodeHEIC(side, side, noise(side * side * 3), false), 0.5); }, Outcome::refused,
     "broken HEIF data"},
    // Its grid of tiles claims 14441 x 27759 pixels, its image 16 x 8: libheif refuses the grid before making it.
    {"HEIC whose grid is larger than its image", [] { return fromCorpus("heic-grid-larger-than-its-image.heic"); },
     Outcome::refused, "broken HEIF data"},
    // Its grid makes 16 x 1800 pixels of an image it says is 16 x 8. Newer
    // libheif (1.23) refuses the grid's tiles itself; older ones make the
    // pixels, and the decoder refuses them for their size. The line is the
    // same up to the reason.
    {"HEIC whose grid disagrees with its image", [] { return fromCorpus("heic-grid-disagreeing-with-its-image.heic"); },
     Outcome::refused, "broken HEIF data"},
    {"AVIF cut in half", [] { return firstPart(noisyAVIF(), 0.5); }, Outcome::refused, "broken AVIF data"},
    {"JPEG XL cut in half", [] { return firstPart(noisyJPEGXL(false), 0.5); }, Outcome::refused,
     "broken JPEG XL data"},
    {"lossless JPEG XL cut in half", [] { return firstPart(noisyJPEGXL(true), 0.5); }, Outcome::refused,
     "broken JPEG XL data"},
    {"JPEG XL signature before noise",
     [] {
         Bytes file{0xFF, 0x0A};
         const Bytes rest = noise(600);
         file.insert(file.end(), rest.begin(), rest.end());
         return file;
     },
     Outcome::refused, "broken JPEG XL data"},
};

void expectOutcome(UIImage* image, Outcome outcome)
{
    if (outcome == Outcome::refused) {
        EXPECT_FALSE(image);
        return;
    }
    ASSERT_TRUE(image);
    CGImage* pixels = image->CGImage();
    EXPECT_NE(pixelAt(pixels, 0, 0)[3], 0);
    const Colour lastPixel = pixelAt(pixels, CGImageGetWidth(pixels) - 1, CGImageGetHeight(pixels) - 1);
    switch (outcome) {
    case Outcome::whole:
        EXPECT_NE(lastPixel[3], 0);
        break;
    case Outcome::topOnly:
        EXPECT_EQ(lastPixel, (Colour{128, 128, 128, 255}));
        EXPECT_EQ(CGImageGetAlphaInfo(pixels), kCGImageAlphaNoneSkipLast);
        break;
    default:
        EXPECT_EQ(lastPixel, (Colour{0, 0, 0, 0}));
        break;
    }
}

void expectOneLine(LogCapture& log, const std::string& name, const char* reason)
{
    const std::vector<std::string>& lines = log.messages();
    if (!reason) {
        EXPECT_TRUE(lines.empty()) << log.text();
        return;
    }
    ASSERT_EQ(lines.size(), 1u) << log.text();
    EXPECT_EQ(lines[0].rfind(name + ": ", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find(reason), std::string::npos) << lines[0];
}

TEST(BrokenImages, EachIsRefusedOrShownInPartWithOneLine)
{
    for (const BrokenCase& row : brokenCases) {
        SCOPED_TRACE(row.name);
        const Bytes file = row.file();
        {
            LogCapture log;
            // Decoded when drawn: what only decoding finds is said when the pixels are read.
            Ref<UIImage> image = UIImage::imageWithData(NSData::dataWithBytes(file));
            expectOutcome(image, row.outcome);
            expectOneLine(log, "image data", row.reason);
        }
        const TemporaryFile saved(file);
        {
            LogCapture log;
            Ref<UIImage> image = UIImage::imageWithContentsOfFile(saved.path());
            expectOutcome(image, row.outcome);
            expectOneLine(log, saved.path(), row.reason);
        }
    }
}

TEST(BrokenImages, AFileThatCannotBeReadIsNamed)
{
    const std::string pipe = testing::TempDir() + "photo-pipe-" + std::to_string(::getpid());
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const struct {
        std::string path;
        const char* reason;
    } rows[] = {
        {testing::TempDir() + "no-such-photo.jpg", "No such file or directory"},
        {testing::TempDir(), "not a regular file"},
        {pipe, "not a regular file"},
    };
    for (const auto& row : rows) {
        LogCapture log;
        EXPECT_FALSE(UIImage::imageWithContentsOfFile(row.path));
        expectOneLine(log, row.path, row.reason);
    }
    std::remove(pipe.c_str());
}

TEST(BrokenImages, ANameWithControlCharactersIsLoggedEscapedOnItsOneLine)
{
    ScratchFolder folder;
    const struct {
        std::string name;
        std::optional<Bytes> file;   // none: not there
        std::string logged;
        const char* reason;
    } rows[] = {
        {"no\nsuch.jpg", std::nullopt, "no\\x0asuch.jpg", "No such file or directory"},
        {"junk\x1b[31m.jpg", Bytes{'j', 'u', 'n', 'k'}, "junk\\x1b[31m.jpg", "not an image"},
        {"half\r.png", firstPart(noisyPNG(), 0.5), "half\\x0d.png", "ends early"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.logged);
        if (row.file)
            writeTextFile(folder / row.name, std::string(row.file->begin(), row.file->end()));
        LogCapture log;
        // What only decoding finds is said when the pixels are read.
        if (Ref<UIImage> image = UIImage::imageWithContentsOfFile(folder / row.name))
            image->CGImage()->pixels();
        expectOneLine(log, folder / row.logged, row.reason);
    }
}

}
