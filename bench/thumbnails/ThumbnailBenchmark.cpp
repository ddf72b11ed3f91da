// A 12-megapixel JPEG through the image source: the whole image against a
// 150-pixel thumbnail, and the whole image against a bare libjpeg decode of
// our own (time, and peak memory in a child process each).

#include "CommandLine.h"
#include "Statistics.h"
#include "TimedRuns.h"
#include "Stopwatch.h"

#include "ImageEncoders.h"

#include "Foundation/NSData.h"
#include "ImageIO/CGImageSource.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

#include <jpeglib.h>

namespace {

// Something like a photo: smooth light across the frame, with fine grain, so
// that the file is as large as a camera's.
Bytes syntheticPhoto(std::size_t width, std::size_t height, const Bytes& app1, bool progressive)
{
    Bytes pixels(width * height * 3);
    // The seed is fixed, so calls with the same arguments give the same pixels, and timings from
    // separate runs compare the same picture. The state is unsigned, so its overflow simply wraps.
    std::uint32_t state = 1;
    for (std::size_t y = 0; y < height; ++y)
        for (std::size_t x = 0; x < width; ++x) {
            state = state * 1664525u + 1013904223u;
            // The top four bits give 0 to 15, which becomes grain of -8 to 7, shared by the
            // pixel's three channels.
            const int grain = int(state >> 28) - 8;
            std::uint8_t* pixel = &pixels[(y * width + x) * 3];
            // The clamp matters at the frame's edges. At x = 0 a grain of -8 would wrap to 248 in
            // a byte, a bright speck in the dark; at x = 4031 of 4032 the ramp reaches 254, and a
            // grain of 7 would pass 255.
            pixel[0] = std::uint8_t(std::clamp(int(x * 255 / width) + grain, 0, 255));
            pixel[1] = std::uint8_t(std::clamp(int(y * 255 / height) + grain, 0, 255));
            pixel[2] = std::uint8_t(std::clamp(int((x + y) * 127 / (width + height)) + 64 + grain, 0, 255));
        }
    JPEGOptions options;
    options.quality = 90;
    options.progressive = progressive;
    options.app1 = app1;
    return encodeJPEG(width, height, pixels, options);
}

Bytes readFile(const std::string& path)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        throw std::runtime_error("cannot read " + path);
    Bytes bytes;
    std::uint8_t chunk[65536];
    // The last chunk is usually short, so only the bytes fread reports are appended.
    for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, file)) > 0;)
        bytes.insert(bytes.end(), chunk, chunk + got);
    std::fclose(file);
    return bytes;
}

std::size_t sourceImage(const Bytes& file, std::size_t maxPixelSize)
{
    Ref<CGImageSource> source = CGImageSourceCreateWithData(NSData::dataWithBytes(file.data(), file.size()));
    std::string failure;
    // A maxPixelSize of 0 stands for the whole image, which lets both timings and the memory
    // measurement share this function.
    Ref<CGImage> image = maxPixelSize ? source->createThumbnail(maxPixelSize, failure) : source->createImage(failure);
    if (!image)
        throw std::runtime_error("the image source failed: " + failure);
    return CGImageGetWidth(image);
}

// The bare decode: libjpeg-turbo straight into one RGBX buffer.
std::size_t bareDecode(const Bytes& file)
{
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    // The error manager goes in before the decompressor is created, since creation can already
    // report errors. The standard one prints a message and exits the process on a fatal error, so
    // a bad JPEG does not arrive here as an exception.
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, file.data(), file.size());
    jpeg_read_header(&info, TRUE);
    // Reading the header picks a default output format, so this has to come after it and before
    // decompression starts. Each pixel takes four bytes, the last one filler.
    info.out_color_space = JCS_EXT_RGBX;
    jpeg_start_decompress(&info);
    // The output size is settled by jpeg_start_decompress. A 4032 x 3024 photo takes 16128 bytes a
    // row, about 46.5 MiB in all.
    const std::size_t rowBytes = std::size_t{info.output_width} * 4;
    auto* pixels = static_cast<std::uint8_t*>(std::malloc(rowBytes * info.output_height));
    while (info.output_scanline < info.output_height) {
        // libjpeg advances output_scanline with each row it delivers, which both moves this
        // pointer on and ends the loop.
        JSAMPROW row = pixels + info.output_scanline * rowBytes;
        jpeg_read_scanlines(&info, &row, 1);
    }
    const std::size_t width = info.output_width;
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    // A volatile read gives the decoded pixels a use that the compiler has to keep.
    volatile std::uint8_t keep = pixels[rowBytes * 7];
    (void)keep;
    std::free(pixels);
    return width;
}

// Takes the field name with its colon, as a prefix of the line. For "VmRSS:     5120 kB", atol
// skips the blanks and stops at the unit, giving 5120. The result is 0 if the file or the field is
// absent.
long statusField(const char* name)
{
    std::FILE* status = std::fopen("/proc/self/status", "r");
    char line[256];
    long value = 0;
    while (status && std::fgets(line, sizeof line, status))
        if (std::strncmp(line, name, std::strlen(name)) == 0)
            value = std::atol(line + std::strlen(name));
    if (status)
        std::fclose(status);
    return value;
}

// A fresh process decodes the photo once, one way, and prints what that
// added to its resident memory at the peak, in KiB. Fresh, so that no heap
// left over from earlier decodes hides what this one needs.
int measureOnce(const std::string& way, const Bytes& file)
{
    // The compressed file is already in memory by now, so its bytes belong to the baseline and not
    // to the decode.
    const long before = statusField("VmRSS:");
    if (way == "bare")
        bareDecode(file);
    else
        sourceImage(file, 0);
    // The parent parses this number from the pipe, so nothing else may reach standard output
    // before it.
    std::printf("%ld\n", statusField("VmHWM:") - before);
    return 0;
}

double peakMemory(const Bytes& file, const char* way)
{
    // mkstemp writes the chosen name over the X's, so this must be a writable array.
    char path[] = "/tmp/bench-photo-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0 || write(fd, file.data(), file.size()) != static_cast<ssize_t>(file.size()))
        throw std::runtime_error("cannot write a temporary photo");
    close(fd);
    // The child is this same program. The parent's process number is spelled out because popen
    // goes through a shell, where /proc/self would mean the shell's own process.
    const std::string command = std::string("/proc/") + std::to_string(getpid()) + "/exe --measure " + way +
                                " --photo " + path;
    std::FILE* child = popen(command.c_str(), "r");
    long added = -1;
    if (!child || std::fscanf(child, "%ld", &added) != 1)
        added = -1;
    // pclose waits for the child to exit, so the photo is removed only once nobody needs to read
    // it.
    if (child)
        pclose(child);
    unlink(path);
    return added / 1024.0;
}

}

int main(int argc, char* argv[])
{
    const bench::CommandLine options(argc, argv, {"runs", "photo", "size", "measure"});
    // The child's mode returns before any benchmark starts; otherwise each child would launch
    // children of its own.
    if (const std::string measure = options.text("measure", ""); !measure.empty())
        return measureOnce(measure, readFile(options.text("photo", "")));
    const int runs = static_cast<int>(options.integer("runs", 15));
    const std::size_t size = static_cast<std::size_t>(options.integer("size", 150));
    const std::string photo = options.text("photo", "");

    struct Variant {
        std::string name;
        Bytes file;
    };
    std::vector<Variant> variants;
    if (!photo.empty()) {
        variants.push_back({photo, readFile(photo)});
    } else {
        const Bytes cameraThumbnail = syntheticPhoto(160, 120, {}, false);
        variants.push_back({"4032 x 3024 baseline", syntheticPhoto(4032, 3024, {}, false)});
        variants.push_back({"4032 x 3024 progressive", syntheticPhoto(4032, 3024, {}, true)});
        // Same size and seed as the baseline variant, so the pixels match and only the embedded
        // block differs.
        variants.push_back(
            {"4032 x 3024 with a 160 x 120 EXIF thumbnail", syntheticPhoto(4032, 3024, exifBlock(1, cameraThumbnail), false)});
    }

    for (const Variant& variant : variants) {
        std::printf("%s (%.1f MiB)\n", variant.name.c_str(), variant.file.size() / 1048576.0);
        const bench::Summary whole = bench::timed(runs, [&] { sourceImage(variant.file, 0); });
        // With --size 0 this would decode the whole image again.
        const bench::Summary thumbnail = bench::timed(runs, [&] { sourceImage(variant.file, size); });
        const bench::Summary bare = bench::timed(runs, [&] { bareDecode(variant.file); });
        std::printf("  bare libjpeg decode:  %s\n", bench::describe(bare, 1000, "ms").c_str());
        std::printf("  createImage:          %s  (%.2fx the bare decode)\n", bench::describe(whole, 1000, "ms").c_str(),
                    whole.median / bare.median);
        // The medians' ratio has no unit: 20 ms against 400 ms prints 0.050, which meets the goal.
        std::printf("  createThumbnail(%zu): %s  (%.3f of createImage; goal under 0.1)\n", size,
                    bench::describe(thumbnail, 1000, "ms").c_str(), thumbnail.median / whole.median);
        const double bareMemory = peakMemory(variant.file, "bare");
        const double wholeMemory = peakMemory(variant.file, "source");
        std::printf("  peak memory added: bare %.1f MiB, createImage %.1f MiB (%.2fx; goal within 1.2x)\n", bareMemory,
                    wholeMemory, wholeMemory / bareMemory);
    }
    return 0;
}
