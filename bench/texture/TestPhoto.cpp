/*
 * Makes a JPEG of the synthetic scene in memory and writes it to a file, optionally with a small
 * JPEG of the same scene embedded as its EXIF thumbnail. encodeScene therefore serves twice: its
 * first result goes through exifWithThumbnail and comes back as the APP1 data of the second.
 */
#include "TestPhoto.h"

#include "PhotoScene.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <jpeglib.h>
#include <libexif/exif-data.h>
#include <memory>
#include <stdexcept>
#include <vector>

namespace bench {

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes encodeScene(unsigned width, unsigned height, const Bytes& app1)
{
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    // Starting from null and 0 makes libjpeg allocate the buffer itself. The pointer and size are
    // final once compression has finished, and the buffer is then ours to free.
    unsigned char* memory = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &memory, &size);
    info.image_width = width;
    info.image_height = height;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 90, TRUE);
    jpeg_start_compress(&info, TRUE);
    // Extra markers have to come after the start of compression and before the first row.
    if (!app1.empty())
        jpeg_write_marker(&info, JPEG_APP0 + 1, app1.data(), static_cast<unsigned>(app1.size()));
    std::vector<std::uint8_t> row(std::size_t{width} * 3);
    PhotoScene scene(width, height);
    while (info.next_scanline < info.image_height) {
        scene.paintRow(row.data(), 3);
        JSAMPROW rows[] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    Bytes encoded(memory, memory + size);
    std::free(memory);
    return encoded;
}

// An EXIF block ("Exif\0\0" first) that holds the thumbnail.
Bytes exifWithThumbnail(const Bytes& thumbnail)
{
    std::unique_ptr<ExifData, void (*)(ExifData*)> exif(exif_data_new(), &exif_data_unref);
    if (!exif)
        throw std::runtime_error("libexif could not start");
    // The ExifData takes over this buffer and frees it when it is released, so it comes from
    // malloc and not from a vector.
    exif->data = static_cast<unsigned char*>(std::malloc(thumbnail.size()));
    if (!exif->data)
        throw std::runtime_error("no memory for the thumbnail");
    std::copy(thumbnail.begin(), thumbnail.end(), exif->data);
    exif->size = static_cast<unsigned>(thumbnail.size());
    unsigned char* saved = nullptr;
    unsigned int size = 0;
    exif_data_save_data(exif.get(), &saved, &size);
    if (!saved)
        throw std::runtime_error("libexif wrote no EXIF block");
    Bytes block(saved, saved + size);
    std::free(saved);
    return block;
}

}

void writeTestPhoto(const std::string& path, bool cameraThumbnail, int width, int height)
{
    // The thumbnail gets no APP1 data of its own, which ends the nesting.
    const Bytes app1 = cameraThumbnail ? exifWithThumbnail(encodeScene(160, 120, {})) : Bytes{};
    const Bytes photo = encodeScene(static_cast<unsigned>(width), static_cast<unsigned>(height), app1);
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "wb"), &std::fclose);
    // fwrite may leave bytes in the stream's buffer, so the flush is what brings out a full disk;
    // the result of fclose is dropped by the pointer.
    if (!file || std::fwrite(photo.data(), 1, photo.size(), file.get()) != photo.size() || std::fflush(file.get()) != 0)
        throw std::runtime_error("cannot write " + path);
}

}
