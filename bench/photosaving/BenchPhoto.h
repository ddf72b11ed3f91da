#pragma once
// The photo a benchmark saves, as the platform hands a decoded photo over:
// opaque 32-bit pixels, red, green, blue and an unused byte (RGBX).

#include "UIKit/UIImage.h"

#include <string>

namespace bench {

// A photo file decoded by the platform, upright; throws std::runtime_error
// when it cannot be read or is not an opaque RGBX image.
Ref<UIImage> photoFromFile(const std::string& path);

// Made in memory: something like a photo (PhotoScene), so that it
// compresses about as a photo does.
Ref<UIImage> madePhoto(std::size_t width, std::size_t height);

}
