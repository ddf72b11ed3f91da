/*
 * Builds JPEG, PNG, WebP, GIF and HEIC files in memory with the codecs' own libraries. Raw
 * samples, usually from quadrantPixels, go into one of the encode functions, which returns the
 * finished file as Bytes; exifBlock makes metadata that the JPEG and PNG encoders can carry.
 * libpng, giflib and libheif write through callbacks that append to such a vector, while libjpeg
 * and libwebp fill buffers of their own, which are copied and then freed. In a GIF, image data
 * made by lzwData can stand among the parts giflib writes.
 */
#include "ImageEncoders.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>

#include <gif_lib.h>
#include <jpeglib.h>
#include <libheif/heif.h>
#include <png.h>
#include <webp/encode.h>
#include <webp/mux.h>

// Splits at half the size rounded down, so on an odd side the middle goes right or down: with a
// width of 5, columns 0 and 1 are left and 2 to 4 right.
const Colour& Quadrants::at(std::size_t x, std::size_t y, std::size_t width, std::size_t height) const
{
    const bool right = x >= width / 2;
    const bool bottom = y >= height / 2;
    return bottom ? (right ? bottomRight : bottomLeft) : (right ? topRight : topLeft);
}

Bytes quadrantPixels(std::size_t width, std::size_t height, const Quadrants& colours, int components)
{
    Bytes pixels;
    pixels.reserve(width * height * components);
    for (std::size_t y = 0; y < height; ++y)
        for (std::size_t x = 0; x < width; ++x)
            pixels.insert(pixels.end(), colours.at(x, y, width, height).begin(),
                          colours.at(x, y, width, height).begin() + components);
    return pixels;
}

// The calls follow libjpeg's order: description, defaults, changes to the defaults, start,
// markers, rows, finish. Defaults set later would overwrite the changes, and markers have to be
// written before the first row.
Bytes encodeJPEG(std::size_t width, std::size_t height, const Bytes& samples, const JPEGOptions& options)
{
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = options.components;
    // jpeg_set_defaults chooses the stored colour space from this one (RGB becomes YCbCr, CMYK
    // stays), so it has to be set first.
    info.in_color_space = options.components == 1 ? JCS_GRAYSCALE : options.components == 4 ? JCS_CMYK : JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, options.quality, TRUE);
    // The defaults have turned the marker on for CMYK, so the choice is made after them. The
    // samples are stored as given either way: a caller who wants inverted inks passes them
    // inverted.
    if (options.components == 4)
        info.write_Adobe_marker = options.adobeMarker;
    if (options.progressive)
        jpeg_simple_progression(&info);
    // Averages of Y, then of Cb and Cr, then all the rest of each.
    static const jpeg_scan_info greyFirst[] = {
        {1, {0}, 0, 0, 0, 0}, {2, {1, 2}, 0, 0, 0, 0}, {1, {0}, 1, 63, 0, 0}, {1, {1}, 1, 63, 0, 0}, {1, {2}, 1, 63, 0, 0},
    };
    // Replaces the script of jpeg_simple_progression. It names components 0 to 2, so it fits
    // three-component images. Its scans of coefficients 1 to 63 take one component each, as
    // progressive JPEG demands.
    if (options.greyAveragesFirst) {
        info.scan_info = greyFirst;
        info.num_scans = 5;
    }
    jpeg_start_compress(&info, TRUE);
    if (!options.app1.empty())
        jpeg_write_marker(&info, JPEG_APP0 + 1, options.app1.data(), static_cast<unsigned>(options.app1.size()));
    // "ICC_PROFILE", the part's number from 1, how many there are, the part.
    // A segment holds at most 65519 bytes of it.
    const int parts = std::max(options.iccParts, static_cast<int>((options.iccProfile.size() + 65518) / 65519));
    // Both divisions round up: 100000 bytes with iccParts 1 need (100000 + 65518) / 65519 = 2
    // parts, of 50000 bytes each. With iccParts 0 and no profile, max keeps the divisor from being
    // 0.
    const std::size_t partSize = (options.iccProfile.size() + parts - 1) / std::max(parts, 1);
    for (int part = 0; part < parts && !options.iccProfile.empty(); ++part) {
        // Rounding up can use up the profile before the last part: 5 bytes in 4 parts go 2, 2, 1,
        // 0. The clamp makes that last range empty instead of starting past the end.
        const std::size_t from = std::min(options.iccProfile.size(), part * partSize);
        const std::size_t to = std::min(options.iccProfile.size(), from + partSize);
        Bytes segment{'I', 'C', 'C', '_', 'P', 'R', 'O', 'F', 'I', 'L', 'E', 0, std::uint8_t(part + 1),
                      std::uint8_t(parts)};
        segment.insert(segment.end(), options.iccProfile.begin() + from, options.iccProfile.begin() + to);
        jpeg_write_marker(&info, JPEG_APP0 + 2, segment.data(), static_cast<unsigned>(segment.size()));
    }
    const std::size_t rowBytes = width * options.components;
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(samples.data() + info.next_scanline * rowBytes);
        jpeg_write_scanlines(&info, &row, 1);
    }
    // Finishing sets buffer and size to their final values, so the copy is taken after it.
    // jpeg_mem_dest allocated the buffer with malloc and leaves it to the caller, hence the free.
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    Bytes file(buffer, buffer + size);
    std::free(buffer);
    return file;
}

namespace {

void put16(Bytes& out, unsigned value)
{
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void put32(Bytes& out, std::uint32_t value)
{
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

// One 12-byte directory entry: tag, type, a count of 1 and the value itself. A SHORT of 6 fills
// the value field with 6, 0, 0, 0.
void putEntry(Bytes& out, unsigned tag, unsigned type, std::uint32_t value)
{
    put16(out, tag);
    put16(out, type);
    put32(out, 1);
    if (type == 3) {   // SHORT, left-justified in the value field
        put16(out, value);
        put16(out, 0);
    } else {
        put32(out, value);
    }
}

}

// Offsets count from the TIFF header and not from the "Exif" prefix, so the TIFF part is built
// alone and the six prefix bytes are put before it at the end. A JPEG segment holds 65533 bytes,
// which leaves 65459 for the thumbnail when the block goes into APP1.
Bytes exifBlock(int orientation, const Bytes& thumbnail)
{
    Bytes tiff = {'I', 'I', 42, 0};
    put32(tiff, 8);
    // IFD 0: the orientation; then IFD 1 (the thumbnail) right after it.
    put16(tiff, 1);
    putEntry(tiff, 0x0112, 3, static_cast<std::uint32_t>(orientation));
    // The 8-byte header, then IFD 0 with its 2-byte count, one 12-byte entry and the 4-byte offset
    // of the next directory: 26. An offset of 0 ends the chain.
    const std::uint32_t ifd1 = 8 + 2 + 12 + 4;
    put32(tiff, thumbnail.empty() ? 0 : ifd1);
    if (!thumbnail.empty()) {
        // The thumbnail follows IFD 1 directly: 26 + 2 + 36 + 4 = 68. These sums depend on the
        // number of entries and must change with it.
        const std::uint32_t start = ifd1 + 2 + 3 * 12 + 4;
        put16(tiff, 3);
        putEntry(tiff, 0x0103, 3, 6);   // compression: JPEG
        putEntry(tiff, 0x0201, 4, start);
        putEntry(tiff, 0x0202, 4, static_cast<std::uint32_t>(thumbnail.size()));
        put32(tiff, 0);
        tiff.insert(tiff.end(), thumbnail.begin(), thumbnail.end());
    }
    Bytes block(6 + tiff.size(), 0);
    std::memcpy(block.data(), "Exif", 4);
    std::copy(tiff.begin(), tiff.end(), block.begin() + 6);
    return block;
}

namespace {

void appendPNG(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// A vector needs no flushing, but a null pointer here would make libpng use its own flush, which
// takes the io pointer for a FILE.
void flushNothing(png_structp) {}

int channelsOf(int colorType)
{
    switch (colorType) {
    case PNG_COLOR_TYPE_GRAY:
    case PNG_COLOR_TYPE_PALETTE:
        return 1;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        return 2;
    case PNG_COLOR_TYPE_RGB:
        return 3;
    default:
        return 4;
    }
}

}

Bytes encodePNG(std::size_t width, std::size_t height, const Bytes& samples, const PNGOptions& options)
{
    Bytes file;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &file, appendPNG, flushNothing);
    if (options.compressionLevel >= 0)
        png_set_compression_level(png, options.compressionLevel);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), options.bitDepth,
                 options.colorType, options.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> palette;
    for (const auto& entry : options.palette)
        palette.push_back(png_color{entry[0], entry[1], entry[2]});
    if (!palette.empty())
        png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
    if (!options.transparency.empty())
        png_set_tRNS(png, info, options.transparency.data(), static_cast<int>(options.transparency.size()), nullptr);
    if (!options.exif.empty())
        png_set_eXIf_1(png, info, static_cast<png_uint_32>(options.exif.size()), const_cast<png_bytep>(options.exif.data()));
    if (!options.iccProfile.empty())
        png_set_iCCP(png, info, "profile", PNG_COMPRESSION_TYPE_BASE, options.iccProfile.data(),
                     static_cast<png_uint_32>(options.iccProfile.size()));
    png_write_info(png, info);
    // The depth must be 8 or 16, for one or two bytes a sample. Writing the byte twice keeps its
    // share of full scale: 128 becomes 0x8080 = 32896, and 32896 / 65535 equals 128 / 255.
    const std::size_t samplesPerRow = width * channelsOf(options.colorType);
    const int bytesPerSample = options.bitDepth / 8;
    // The rows are all allocated first, so the pointers collected below stay valid.
    // png_write_image needs the whole image, as interlacing goes over it several times.
    std::vector<Bytes> rows(height, Bytes(samplesPerRow * bytesPerSample));
    std::vector<png_bytep> pointers;
    for (std::size_t y = 0; y < height; ++y) {
        for (std::size_t i = 0; i < samplesPerRow; ++i)
            for (int b = 0; b < bytesPerSample; ++b)
                rows[y][i * bytesPerSample + b] = samples[y * samplesPerRow + i];
        pointers.push_back(rows[y].data());
    }
    png_write_image(png, pointers.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return file;
}

// libwebp's simple calls write no metadata, so a profile is added afterwards, by loading the
// finished file into a mux and assembling it anew. The lossless call may change the colour of
// fully transparent pixels.
Bytes encodeWebP(std::size_t width, std::size_t height, const Bytes& rgba, bool lossless, const Bytes& iccProfile)
{
    std::uint8_t* output = nullptr;
    const int w = static_cast<int>(width);
    const int h = static_cast<int>(height);
    const std::size_t size = lossless ? WebPEncodeLosslessRGBA(rgba.data(), w, h, w * 4, &output)
                                      : WebPEncodeRGBA(rgba.data(), w, h, w * 4, 95, &output);
    Bytes file(output, output + size);
    WebPFree(output);
    if (iccProfile.empty())
        return file;
    const WebPData image{file.data(), file.size()};
    WebPMux* mux = WebPMuxCreate(&image, 1);
    const WebPData profile{iccProfile.data(), iccProfile.size()};
    WebPMuxSetChunk(mux, "ICCP", &profile, 1);
    WebPData assembled;
    WebPDataInit(&assembled);
    WebPMuxAssemble(mux, &assembled);
    Bytes withProfile(assembled.bytes, assembled.bytes + assembled.size);
    WebPDataClear(&assembled);
    WebPMuxDelete(mux);
    return withProfile;
}

// The encoder is told when a frame starts, not how long it lasts: the frames start at 0 and 100
// ms, and the closing call with a null picture at 200 ms gives the second its 100 ms.
Bytes encodeAnimatedWebP(std::size_t width, std::size_t height, const Bytes& first, const Bytes& second)
{
    const int w = static_cast<int>(width);
    const int h = static_cast<int>(height);
    WebPAnimEncoderOptions options;
    WebPAnimEncoderOptionsInit(&options);
    WebPAnimEncoder* encoder = WebPAnimEncoderNew(w, h, &options);
    WebPConfig config;
    WebPConfigInit(&config);
    config.lossless = 1;
    int timestamp = 0;
    for (const Bytes* frame : {&first, &second}) {
        WebPPicture picture;
        WebPPictureInit(&picture);
        // Set before the import, which then fills the ARGB plane that lossless coding reads
        // instead of converting to YUV.
        picture.use_argb = 1;
        picture.width = w;
        picture.height = h;
        WebPPictureImportRGBA(&picture, frame->data(), w * 4);
        WebPAnimEncoderAdd(encoder, &picture, timestamp, &config);
        WebPPictureFree(&picture);
        timestamp += 100;
    }
    WebPAnimEncoderAdd(encoder, nullptr, timestamp, nullptr);
    WebPData data;
    WebPDataInit(&data);
    WebPAnimEncoderAssemble(encoder, &data);
    Bytes file(data.bytes, data.bytes + data.size);
    WebPDataClear(&data);
    WebPAnimEncoderDelete(encoder);
    return file;
}

namespace {

int appendGIF(GifFileType* gif, const GifByteType* data, int length)
{
    auto* out = static_cast<Bytes*>(gif->UserData);
    out->insert(out->end(), data, data + length);
    return length;
}

std::unique_ptr<ColorMapObject, void (*)(ColorMapObject*)> colourMap(
    const std::vector<std::array<std::uint8_t, 3>>& palette)
{
    if (palette.empty())
        return {nullptr, &GifFreeMapObject};
    // GIF colour tables hold a power of two entries, and GifMakeMapObject refuses other counts. A
    // palette of 3 gets a table of 4 whose last entry is black; 256 is the most a GIF allows.
    int count = 2;
    while (count < static_cast<int>(palette.size()))
        count *= 2;
    std::vector<GifColorType> colours(count, GifColorType{0, 0, 0});
    for (std::size_t i = 0; i < palette.size(); ++i)
        colours[i] = GifColorType{palette[i][0], palette[i][1], palette[i][2]};
    return {GifMakeMapObject(count, colours.data()), &GifFreeMapObject};
}

// An image's descriptor, then its data as given.
void appendImage(Bytes& file, const GIFFrame& frame, const Bytes& data)
{
    const auto word = [&file](int value) {
        file.push_back(std::uint8_t(value));
        file.push_back(std::uint8_t(value >> 8));
    };
    file.push_back(0x2C);
    word(frame.left);
    word(frame.top);
    word(frame.width);
    word(frame.height);
    // The flags: 0 means no local colour table and no interlacing, so the frame's localPalette and
    // interlaced have no effect here.
    file.push_back(0);
    file.insert(file.end(), data.begin(), data.end());
}

// What follows a code size in an image's data: its bytes in sub-blocks of
// at most 255, and the empty one that ends them.
Bytes inSubBlocks(const Bytes& bytes)
{
    Bytes blocks;
    // 600 bytes become blocks of 255, 255 and 90, a length byte before each, then the 0: 604
    // bytes. Empty input gives the 0 alone.
    for (std::size_t at = 0; at < bytes.size(); at += 255) {
        const std::size_t length = std::min<std::size_t>(255, bytes.size() - at);
        blocks.push_back(std::uint8_t(length));
        blocks.insert(blocks.end(), bytes.begin() + at, bytes.begin() + at + length);
    }
    blocks.push_back(0);
    return blocks;
}

}

// Codes below clearCode stand for single pixels, clearCode empties the table, the next one ends
// the data, and longer strings are numbered from clearCode + 2. The indices have to be below
// clearCode, or they would be read as one of the other codes.
Bytes lzwData(const Bytes& indices, int minimumCodeSize, bool leadingClear, std::size_t codesWhileFull)
{
    constexpr int maxCodes = 4096;
    const int clearCode = 1 << minimumCodeSize;
    Bytes packed;
    std::uint32_t bits = 0;
    int bitCount = 0;
    int width = minimumCodeSize + 1;
    // Codes are packed from the low bits up: at a width of 3, clear code 4 and end code 5 make 4 |
    // 5 << 3 = 44. At most 7 bits wait between calls, so a 12-bit code fits easily.
    const auto emit = [&](int code) {
        bits |= std::uint32_t(code) << bitCount;
        for (bitCount += width; bitCount >= 8; bitCount -= 8, bits >>= 8)
            packed.push_back(std::uint8_t(bits));
    };
    // The string a code stands for, and a pixel after it: the code of that
    // longer string, or 0 while it has none.
    std::vector<std::uint16_t> longer(std::size_t(maxCodes) * 256);
    int nextCode = 0;
    std::size_t fullFor = 0;
    // Brings the table to the state a decoder has after a clear code, but sends nothing itself. 0
    // can mark a free slot because strings of two or more pixels get codes from clearCode + 2.
    const auto restart = [&] {
        std::fill(longer.begin(), longer.end(), 0);
        nextCode = clearCode + 2;
        width = minimumCodeSize + 1;
        fullFor = 0;
    };
    restart();
    if (leadingClear)
        emit(clearCode);
    int string = -1;
    for (const std::uint8_t index : indices) {
        if (string < 0) {
            string = index;
            continue;
        }
        if (const int code = longer[std::size_t(string) * 256 + index]) {
            string = code;
            continue;
        }
        emit(string);
        if (nextCode < maxCodes) {
            longer[std::size_t(string) * 256 + index] = std::uint16_t(nextCode++);
            // The decoder makes this code only when it reads the next.
            if (nextCode > (1 << width) && width < 12)
                ++width;
        } else if (++fullFor == codesWhileFull) {
            // Sent at the full 12 bits before restart shortens the codes again. The count is
            // raised before the comparison, so codesWhileFull 1 clears after the first code sent
            // with a full table.
            emit(clearCode);
            restart();
        }
        // The pixel that broke the match is not sent yet. It starts the next string, even after a
        // clear, since single pixels need no table entry.
        string = index;
    }
    if (string >= 0)
        emit(string);
    // On reading the last string the decoder adds one more entry, which can widen the end code.
    // With a minimum size of 2 and indices 1, 1, 1, 1 the strings go out as 1, 6, 1 and nextCode
    // is 8; counting that entry makes 9 > 8, so end code 5 takes 4 bits.
    if (nextCode < maxCodes && ++nextCode > (1 << width) && width < 12)
        ++width;
    emit(clearCode + 1);
    if (bitCount > 0)
        packed.push_back(std::uint8_t(bits));
    Bytes data{std::uint8_t(minimumCodeSize)};
    const Bytes blocks = inSubBlocks(packed);
    data.insert(data.end(), blocks.begin(), blocks.end());
    return data;
}

// giflib's output goes straight into `file` through appendGIF, so what appendImage adds by hand
// lands in its right place. The order of the calls is the order of the bytes.
Bytes encodeGIF(int screenWidth, int screenHeight, const std::vector<std::array<std::uint8_t, 3>>& globalPalette,
                const std::vector<GIFFrame>& frames)
{
    Bytes file;
    int error = 0;
    GifFileType* gif = EGifOpen(&file, appendGIF, &error);
    // Extensions belong to GIF89a, and the screen descriptor's call writes the signature, so the
    // version is chosen before it.
    EGifSetGifVersion(gif, true);
    auto global = colourMap(globalPalette);
    EGifPutScreenDesc(gif, screenWidth, screenHeight, 8, 0, global.get());
    for (const GIFFrame& frame : frames) {
        if (frame.loopsBefore >= 0) {
            EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE);
            EGifPutExtensionBlock(gif, 11, "NETSCAPE2.0");
            const GifByteType loops[3] = {1, GifByteType(frame.loopsBefore), GifByteType(frame.loopsBefore >> 8)};
            EGifPutExtensionBlock(gif, 3, loops);
            EGifPutExtensionTrailer(gif);
        }
        if (frame.commentBytes > 0) {
            EGifPutExtensionLeader(gif, COMMENT_EXT_FUNC_CODE);
            const Bytes block(255, 'c');
            for (std::size_t written = 0; written < frame.commentBytes; written += block.size())
                EGifPutExtensionBlock(gif, static_cast<int>(std::min(block.size(), frame.commentBytes - written)),
                                      block.data());
            EGifPutExtensionTrailer(gif);
        }
        // Applies to the image that follows, so it comes right before the descriptor. Disposal
        // starts at bit 2, and bit 0 says that the index counts: disposal 2 with transparent index
        // 3 and no delay gives 9, 0, 0, 3.
        if (frame.transparentIndex >= 0 || frame.delay > 0 || frame.disposal > 0) {
            const GifByteType control[4] = {
                static_cast<GifByteType>(frame.disposal << 2 | (frame.transparentIndex >= 0 ? 1 : 0)),
                static_cast<GifByteType>(frame.delay), static_cast<GifByteType>(frame.delay >> 8),
                static_cast<GifByteType>(std::max(frame.transparentIndex, 0))};
            EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, control);
        }
        if (frame.data) {
            appendImage(file, frame, *frame.data);
            continue;
        }
        if (frame.width == 0 || frame.height == 0) {
            // giflib's encoder ends an image's data only with its last pixel:
            // an image of no pixels is written here, its data a clear code
            // and an end code of 3 bits each.
            appendImage(file, frame, {2, 1, 4 | 5 << 3, 0});
            continue;
        }
        auto local = colourMap(frame.localPalette);
        EGifPutImageDesc(gif, frame.left, frame.top, frame.width, frame.height, frame.interlaced, local.get());
        // An interlaced frame's rows go out in the order of its four passes.
        std::vector<int> order;
        // giflib writes rows in the order it gets them, whatever the interlace flag says. A height
        // of 8 gives 0, 4, 2, 6, 1, 3, 5, 7.
        if (frame.interlaced) {
            const int starts[4] = {0, 4, 2, 1};
            const int steps[4] = {8, 8, 4, 2};
            for (int pass = 0; pass < 4; ++pass)
                for (int y = starts[pass]; y < frame.height; y += steps[pass])
                    order.push_back(y);
        } else {
            for (int y = 0; y < frame.height; ++y)
                order.push_back(y);
        }
        for (int y : order) {
            Bytes row(frame.indices.begin() + y * frame.width, frame.indices.begin() + (y + 1) * frame.width);
            EGifPutLine(gif, row.data(), frame.width);
        }
    }
    // Writes the trailer byte into `file` and frees gif, so it comes before the return.
    EGifCloseFile(gif, &error);
    return file;
}

namespace {

heif_error appendHEIF(heif_context*, const void* data, size_t size, void* userdata)
{
    auto* out = static_cast<Bytes*>(userdata);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
    return heif_error{heif_error_Ok, heif_suberror_Unspecified, "ok"};
}

}

Bytes writtenHEIF(heif_context* context)
{
    Bytes file;
    heif_writer writer{1, appendHEIF};
    heif_context_write(context, &writer, &file);
    return file;
}

Bytes encodeHEIC(std::size_t width, std::size_t height, const Bytes& pixels, bool alpha, int orientation,
                 const Bytes& iccProfile)
{
    Bytes file;
    // Asked before anything is allocated, so this return has nothing to release.
    if (!heif_have_encoder_for_format(heif_compression_HEVC))
        return file;
    heif_context* context = heif_context_alloc();
    heif_encoder* encoder = nullptr;
    heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder);
    heif_encoder_set_lossy_quality(encoder, 95);
    heif_image* image = nullptr;
    const int w = static_cast<int>(width);
    const int h = static_cast<int>(height);
    heif_image_create(w, h, heif_colorspace_RGB, alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB,
                      &image);
    heif_image_add_plane(image, heif_channel_interleaved, w, h, 8);
    // libheif may pad its rows, so the stride can exceed rowBytes and the rows are copied one at a
    // time.
    int stride = 0;
    std::uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
    const std::size_t rowBytes = width * (alpha ? 4 : 3);
    for (std::size_t y = 0; y < height; ++y)
        std::memcpy(plane + y * stride, pixels.data() + y * rowBytes, rowBytes);
    if (!iccProfile.empty())
        heif_image_set_raw_color_profile(image, "prof", iccProfile.data(), iccProfile.size());
    heif_encoding_options* options = heif_encoding_options_alloc();
    // The enum counts 1 to 8 as EXIF does, so a cast is enough. The pixels are handed over as
    // stored, not turned.
    options->image_orientation = static_cast<heif_orientation>(orientation);
    heif_context_encode_image(context, image, encoder, options, nullptr);
    heif_encoding_options_free(options);
    file = writtenHEIF(context);
    heif_image_release(image);
    heif_encoder_release(encoder);
    heif_context_free(context);
    return file;
}
