/*
 * Encodes the image's bitmap and moves the bytes into a data object, passing a null image on as a
 * null bitmap.
 */
#include "UIKit/UIImage.h"

#include "Foundation/NSData.h"
#include "UIKit/PNGEncoder.h"

Ref<NSData> UIImagePNGRepresentation(UIImage* image)
{
    std::optional<std::vector<std::uint8_t>> bytes = png::encode(image ? image->CGImage() : nullptr);
    if (!bytes)
        return nullptr;
    return NSData::dataWithBytes(std::move(*bytes));
}
