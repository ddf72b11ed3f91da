// UIImage from a file or from bytes, through an image source: the image
// upright, decoded when it is drawn (or decoded whole now where its rows
// cannot be streamed). A file that cannot be shown, or is shown only in part,
// gives one log line that names it (its control characters escaped) and says
// why: when it is opened, or when it is drawn for what only decoding finds.

#include "Foundation/NSLog.h"
#include "ImageIO/CGImageSource.h"
#include "UIKit/UIImage.h"

namespace {

Ref<UIImage> imageFrom(CGImageSource* source, const std::string& name, std::string& failure)
{
    std::string warning;
    Ref<CGImage> image = source->createImageDecodedWhenDrawn(failure, &warning);
    if (!image) {
        logAbout(name, failure);
        return nullptr;
    }
    if (!warning.empty())
        logAbout(name, warning);
    return UIImage::imageWithCGImage(image);
}

}

Ref<UIImage> UIImage::imageWithContentsOfFile(const std::string& path)
{
    std::string failure;
    return imageWithContentsOfFile(path, failure);
}

Ref<UIImage> UIImage::imageWithContentsOfFile(const std::string& path, std::string& failure)
{
    Ref<CGImageSource> source = CGImageSourceCreateWithFile(path, &failure);
    if (!source) {
        if (failure.empty())
            failure = "cannot be read";
        logAbout(path, failure);
        return nullptr;
    }
    return imageFrom(source, path, failure);
}

Ref<UIImage> UIImage::imageWithData(NSData* data)
{
    Ref<CGImageSource> source = CGImageSourceCreateWithData(data);
    if (!source) {
        NSLog("image data: none given");
        return nullptr;
    }
    std::string failure;
    return imageFrom(source, "image data", failure);
}
