#pragma once
// Small image files made by the codecs' own encoders, for tests that decode
// them again: an image of four solid quadrants, written in each format and
// layout a photo folder may hold.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

using Bytes = std::vector<std::uint8_t>;
using Colour = std::array<std::uint8_t, 4>;   // components in the file's order (RGBA, grey + alpha, CMYK)

// Top left, top right, bottom left, bottom right.
struct Quadrants {
    Colour topLeft, topRight, bottomLeft, bottomRight;
    const Colour& at(std::size_t x, std::size_t y, std::size_t width, std::size_t height) const;
};

// width x height pixels of `components` bytes each, one colour a quadrant.
Bytes quadrantPixels(std::size_t width, std::size_t height, const Quadrants& colours, int components);

// Every member has an initialiser, so that a designated initialiser may leave
// any out (GCC's -Wmissing-field-initializers counts a bare vector as missed).
struct JPEGOptions {
    int components = 3;            // 1 grey, 3 RGB, 4 CMYK
    bool progressive = false;
    bool greyAveragesFirst = false;   // progressive, the first scan only the brightness's averages
    bool adobeMarker = true;       // for CMYK: write Adobe's marker (and so store inks inverted)
    int quality = 95;
    Bytes app1{};                  // an APP1 segment's payload, e.g. EXIF
    Bytes iccProfile{};            // a colour profile, in APP2 segments
    int iccParts = 1;              // how many segments it is split over, at least (each holds 65519 bytes)
};
Bytes encodeJPEG(std::size_t width, std::size_t height, const Bytes& samples, const JPEGOptions& options = {});

// An EXIF block with an orientation and, when given, an embedded JPEG thumbnail.
Bytes exifBlock(int orientation, const Bytes& thumbnail = {});

struct PNGOptions {
    int colorType = 2;   // libpng's PNG_COLOR_TYPE_*
    int bitDepth = 8;
    bool interlaced = false;
    std::vector<std::array<std::uint8_t, 3>> palette;
    std::vector<std::uint8_t> transparency;   // tRNS of a palette
    int compressionLevel = -1;                // zlib's, 0 to 9; -1 for libpng's default
    Bytes exif;                               // an eXIf chunk: EXIF's TIFF structure, as exifBlock's after its 6 bytes
    Bytes iccProfile;                         // an iCCP chunk's colour profile
};
// `samples`: 8-bit samples per the colour type (indices for a palette); a
// depth of 16 repeats each byte.
Bytes encodePNG(std::size_t width, std::size_t height, const Bytes& samples, const PNGOptions& options);

// With an ICCP chunk when a colour profile is given.
Bytes encodeWebP(std::size_t width, std::size_t height, const Bytes& rgba, bool lossless, const Bytes& iccProfile = {});
// Two frames: `first`, then `second`.
Bytes encodeAnimatedWebP(std::size_t width, std::size_t height, const Bytes& first, const Bytes& second);

struct GIFFrame {
    int left = 0, top = 0, width = 0, height = 0;
    bool interlaced = false;
    std::vector<std::array<std::uint8_t, 3>> localPalette;   // empty: the global one
    int transparentIndex = -1;
    int delay = 0;      // hundredths of a second before the next image
    int disposal = 0;   // what is done with the image's part before the next: 2 clear, 3 restore
    std::size_t commentBytes = 0;   // a comment this long before the frame
    int loopsBefore = -1;   // a NETSCAPE2.0 loop extension before the frame, this many loops (0 for ever)
    Bytes indices;   // width x height, row by row, top first (a width or height of 0 holds none)
    // Written as they are after the frame's descriptor in place of its
    // indices encoded (the LZW code size and the data's sub-blocks); the
    // frame takes the global palette.
    std::optional<Bytes> data;
};
Bytes encodeGIF(int screenWidth, int screenHeight, const std::vector<std::array<std::uint8_t, 3>>& globalPalette,
                const std::vector<GIFFrame>& frames);
// A GIF image's data, its LZW code size and sub-blocks, as an encoder writes
// it that defers the clear code: once the code table is full, its codes go
// on being used, and a clear code comes only after `codesWhileFull` of them
// (never, when it is SIZE_MAX). `leadingClear`: the data starts with one.
Bytes lzwData(const Bytes& indices, int minimumCodeSize, bool leadingClear, std::size_t codesWhileFull = SIZE_MAX);

struct heif_context;
// The file a libheif context writes.
Bytes writtenHEIF(heif_context* context);

// HEIC with x265; `rgba` with alpha, or 3 bytes a pixel without; turned for
// display by `orientation` (as EXIF counts), which libheif writes as its own
// rotation and mirroring. Empty when libheif has no HEVC encoder here.
Bytes encodeHEIC(std::size_t width, std::size_t height, const Bytes& pixels, bool alpha, int orientation = 1,
                 const Bytes& iccProfile = {});
