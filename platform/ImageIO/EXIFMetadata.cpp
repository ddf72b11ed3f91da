#include "ImageIO/EXIFMetadata.h"

#include <libexif/exif-data.h>

#include <cstring>
#include <memory>

namespace imageio {

namespace {

constexpr char exifHeader[6] = {'E', 'x', 'i', 'f', '\0', '\0'};
// More than any camera or editor writes; a JPEG's segment holds at most 64 KB.
constexpr std::size_t maxBlockBytes = 1u << 20;

}

EXIFMetadata readEXIF(const std::uint8_t* block, std::size_t size, bool wantThumbnail)
{
    EXIFMetadata metadata;
    if (!block || size == 0 || size > maxBlockBytes)
        return metadata;
    std::unique_ptr<ExifData, void (*)(ExifData*)> data(exif_data_new(), &exif_data_unref);
    if (!data)
        return metadata;
    // Read only: leave the block as the camera wrote it.
    exif_data_unset_option(data.get(), EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
    exif_data_load_data(data.get(), block, static_cast<unsigned>(size));
    if (ExifEntry* entry = exif_content_get_entry(data->ifd[EXIF_IFD_0], EXIF_TAG_ORIENTATION);
        entry && entry->format == EXIF_FORMAT_SHORT && entry->components >= 1 && entry->data && entry->size >= 2) {
        const int value = exif_get_short(entry->data, exif_data_get_byte_order(data.get()));
        if (value >= 1 && value <= 8)
            metadata.orientation = value;
    }
    if (wantThumbnail && data->data && data->size > 0)
        metadata.thumbnail.assign(data->data, data->data + data->size);
    return metadata;
}

EXIFMetadata readTIFFEXIF(const std::uint8_t* tiff, std::size_t size)
{
    if (!tiff || size == 0 || size > maxBlockBytes - sizeof exifHeader)
        return EXIFMetadata{};
    // libexif reads EXIF from where a JPEG's APP1 segment would hold it.
    std::vector<std::uint8_t> block(sizeof exifHeader + size);
    std::memcpy(block.data(), exifHeader, sizeof exifHeader);
    std::memcpy(block.data() + sizeof exifHeader, tiff, size);
    return readEXIF(block.data(), block.size(), false);
}

}
