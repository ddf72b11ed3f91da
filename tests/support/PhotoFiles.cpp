/*
 * Makes PNG files of one colour for tests: a bitmap is filled, encoded through UIKit, written and
 * then dated. Problems are raised as fatal GoogleTest failures, which leave only the function that
 * hit them, so the caller carries on.
 */
#include "PhotoFiles.h"

#include "Foundation/NSData.h"
#include "Foundation/NSString.h"
#include "TestImage.h"
#include "UIKit/UIImage.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fcntl.h>
#include <sys/stat.h>

void setModified(const std::string& path, std::time_t modified)
{
    // Access time first, then modification time, both on a whole second.
    const timespec times[2] = {{modified, 0}, {modified, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

void writePhoto(const std::string& path, Colour colour, std::time_t modified, int width, int height)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    Ref<CGImage> image = testImage(static_cast<std::size_t>(width), static_cast<std::size_t>(height), 32, 0,
                                   CGColorSpaceCreateDeviceRGB(), kCGImageAlphaNoneSkipLast,
                                   [colour](std::uint8_t* pixel, std::size_t, std::size_t) {
                                       pixel[0] = colour.r;
                                       pixel[1] = colour.g;
                                       pixel[2] = colour.b;
                                       pixel[3] = 255;
                                   });
    Ref<NSData> png = UIImagePNGRepresentation(UIImage::imageWithCGImage(image));
    ASSERT_TRUE(png);
    ASSERT_TRUE(png->writeToFile(NSString::stringWithUTF8String(path), false));
    // Comes last, because writing the file sets its modification time to the present.
    setModified(path, modified);
}
