// UIImage from a file or from bytes, through an image source: the whole
// image, upright. A file that cannot be shown, or is shown only in part,
// gives one log line that names it and says why.

#include "Foundation/NSLog.h"
#include "ImageIO/CGImageSource.h"
#include "UIKit/UIImage.h"

namespace {

Ref<UIImage> decodeWhole(CGImageSource* source, const std::string& name)
{
    std::string failure;
    std::string warning;
    Ref<CGImage> image = source->createImage(failure, &warning);
    if (!image) {
        NSLog("%s: %s", name.c_str(), failure.c_str());
        return nullptr;
    }
    if (!warning.empty())
        NSLog("%s: %s", name.c_str(), warning.c_str());
    return UIImage::imageWithCGImage(image);
}

}

Ref<UIImage> UIImage::imageWithContentsOfFile(const std::string& path)
{
    std::string failure;
    Ref<CGImageSource> source = CGImageSourceCreateWithFile(path, &failure);
    if (!source) {
        NSLog("%s: %s", path.c_str(), failure.c_str());
        return nullptr;
    }
    return decodeWhole(source, path);
}

Ref<UIImage> UIImage::imageWithData(NSData* data)
{
    Ref<CGImageSource> source = CGImageSourceCreateWithData(data);
    if (!source) {
        NSLog("image data: none given");
        return nullptr;
    }
    return decodeWhole(source, "image data");
}
