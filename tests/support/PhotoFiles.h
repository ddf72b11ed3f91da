#pragma once
// Photo files for tests: PNG files of one colour, with the modification time
// a test needs, so that "newest first" is the test's to say.

#include <cstdint>
#include <ctime>
#include <string>

struct Colour {
    std::uint8_t r, g, b;
};

// Writes the photo, making its folders first; the time is seconds since the epoch.
void writePhoto(const std::string& path, Colour colour, std::time_t modified, int width = 40, int height = 30);
void setModified(const std::string& path, std::time_t modified);
