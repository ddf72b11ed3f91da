#pragma once
// The photo a benchmark saves, as the platform hands a decoded photo over:
// 32-bit little-endian pixels, blue first, the fourth byte unused (BGRX).

#include "UIKit/UIImage.h"

#include <string>

namespace bench {

// The pixels of a PNG file; throws std::runtime_error when it cannot be read.
Ref<UIImage> photoFromPNG(const std::string& path);

// Made in memory: smooth light and shade with a grain of noise, as a photo
// has, so that it compresses about as a photo does.
Ref<UIImage> madePhoto(std::size_t width, std::size_t height);

}
