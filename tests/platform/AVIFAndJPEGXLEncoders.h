#pragma once
// AVIF files made with libheif's AV1 encoder and JPEG XL files made with
// libjxl's, from samples of any depth, for tests that decode them again.

#include "ImageEncoders.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// width x height pixels of `channels` samples each (1 grey, 2 grey and alpha,
// 3 RGB, 4 RGBA; alpha straight), row by row, each 0 to 2^bitDepth - 1.
struct Samples {
    std::size_t width = 0;
    std::size_t height = 0;
    int channels = 3;
    int bitDepth = 8;
    std::vector<std::uint16_t> values{};

    bool hasAlpha() const { return channels == 2 || channels == 4; }
    // The pixels as decoded: RGBA, 8 bits rounded to the nearest, premultiplied.
    Bytes rgba8() const;
};

// 8-bit pixels of `channels` bytes each as samples.
Samples eightBitSamples(std::size_t width, std::size_t height, const Bytes& pixels, int channels);
// Every sample of the depth in turn, channel by channel shifted so that the
// channels differ, with an alpha that runs across the whole range too.
Samples rampSamples(std::size_t width, std::size_t height, int channels, int bitDepth);
// Soft gradients and a few edges: what lossy coding keeps close.
Samples photoSamples(std::size_t width, std::size_t height, int channels, int bitDepth);

struct AVIFOptions {
    int chroma = 420;   // 420, 422 or 444: the subsampling of YCbCr
    bool lossless = false;   // with the identity matrix, 4:4:4
    int orientation = 1;     // as EXIF counts, written as libheif's rotation and mirroring
    Bytes iccProfile{};
};
// Empty with the reason in `missing` when libheif has no AV1 encoder here.
Bytes encodeAVIF(const Samples& samples, const AVIFOptions& options, std::string& missing);

struct JPEGXLOptions {
    bool lossless = false;
    bool floats = false;    // the samples handed over as 32-bit floats, and coded as such
    bool container = false; // in the ISO media container, not a bare codestream
    int orientation = 1;
    Bytes iccProfile{};
};
Bytes encodeJPEGXL(const Samples& samples, const JPEGXLOptions& options);
