/*
 * Encodes RGBX pixels to a PNG in memory with libpng, then replaces the target file in one step.
 * append gathers libpng's output in a vector, so encoding is finished before any file is opened.
 * An error inside libpng jumps back to the setjmp branch and, like a failed write or rename,
 * leaves as std::runtime_error.
 */
#include "BarePNGSave.h"

#include <png.h>

#include <cstdio>
#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>
#include <vector>

namespace bench {
namespace {

void append(png_structp png, png_bytep data, png_size_t length)
{
    auto* bytes = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    bytes->insert(bytes->end(), data, data + length);
}

// Given no flush function, libpng would use its stdio one on the io pointer, which here is a
// vector and not a FILE.
void flush(png_structp) {}

}

std::size_t barePNGSave(const std::uint8_t* rgbx, std::size_t width, std::size_t height, std::size_t bytesPerRow,
                        const PNGSettings& settings, const std::string& path)
{
    std::vector<std::uint8_t> bytes;
    // Half the raw RGB size: 4000 x 3000 reserves 18,000,000 bytes, and a larger result only makes
    // the vector grow.
    bytes.reserve(width * height * 3 / 2);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("libpng failed");
    }
    png_set_write_fn(png, &bytes, append, flush);
    if (!settings.libraryDefaults) {
        png_set_compression_level(png, settings.compressionLevel);
        png_set_compression_strategy(png, settings.compressionStrategy);
        png_set_filter(png, PNG_FILTER_TYPE_BASE, settings.filters);
    }
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    png_write_info(png, info);
    // The header declares three channels while the rows hold four bytes a pixel; this makes libpng
    // drop the fourth.
    png_set_filler(png, 0, PNG_FILLER_AFTER);
    for (std::size_t y = 0; y < height; ++y)
        png_write_row(png, rgbx + y * bytesPerRow);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);

    const std::string temporary = path + ".bare";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    // The rename waits for a complete write and an fsync, so that path does not come to name bytes
    // still on their way to the disk.
    const bool written = fd >= 0 && ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()) &&
                         ::fsync(fd) == 0;
    if (fd >= 0)
        ::close(fd);
    if (!written || std::rename(temporary.c_str(), path.c_str()) != 0)
        throw std::runtime_error("cannot write " + path);
    // "a/b.png" gives "a/."; without a slash npos + 1 wraps to 0 and the folder is ".".
    const std::string folder = path.substr(0, path.find_last_of('/') + 1) + ".";
    const int directory = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory >= 0) {
        ::fsync(directory);
        ::close(directory);
    }
    return bytes.size();
}

}
