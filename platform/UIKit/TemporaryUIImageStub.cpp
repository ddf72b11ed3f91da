// TEMPORARY: until image decoding lands.
#include "UIKit/UIImage.h"
#include "ImageIO/CGImageSource.h"
#include "Foundation/NSLog.h"

// Goes from path to source to bitmap to UIImage, and returns null, after logging the path, when
// there is no source or no bitmap.
Ref<UIImage> UIImage::imageWithContentsOfFile(const std::string& path)
{
    Ref<CGImageSource> source = CGImageSourceCreateWithFile(path);
    std::string failure;
    Ref<::CGImage> image = source ? source->createImage(failure) : nullptr;
    if (!image) { NSLog("%s: %s", path.c_str(), failure.c_str()); return nullptr; }
    return imageWithCGImage(image);
}

