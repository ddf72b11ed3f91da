#pragma once
// The photo the benchmark picks: a 12-megapixel JPEG (4032 x 3024, as a
// phone's camera makes), written with libjpeg to a file of its own.

#include <string>

namespace bench {

constexpr int photoWidth = 4032;
constexpr int photoHeight = 3024;

// Something like a photo to compress (PhotoScene), at quality 90; with the
// 160 x 120 thumbnail that cameras embed in its EXIF block, or without one.
// Throws std::runtime_error when the file cannot be written.
void writeTestPhoto(const std::string& path, bool cameraThumbnail, int width = photoWidth, int height = photoHeight);

}
