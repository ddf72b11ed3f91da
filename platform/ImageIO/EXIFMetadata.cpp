#include "ImageIO/EXIFMetadata.h"

#include <libexif/exif-data.h>

#include <memory>

namespace imageio {

EXIFMetadata readEXIF(const std::uint8_t* block, std::size_t size, bool wantThumbnail)
{
    EXIFMetadata metadata;
    if (!block || size == 0 || size > 0xFFFF)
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

}
