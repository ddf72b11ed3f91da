#pragma once
// An image for the interface: a bitmap image (CGImage) behind it, upright.

#include "CoreGraphics/CGGeometry.h"
#include "CoreGraphics/CGImage.h"
#include "Foundation/NSObject.h"

#include <string>

class NSData;

class UIImage : public NSObject {
public:
    // The photo in the file or the bytes, decoded when it is drawn (see
    // CGImageSource::createImageDecodedWhenDrawn); none when its header
    // cannot be read, with one log line naming the file and why.
    static Ref<UIImage> imageWithContentsOfFile(const std::string& path);
    // Platform: the same, handing back why too.
    static Ref<UIImage> imageWithContentsOfFile(const std::string& path, std::string& failure);
    static Ref<UIImage> imageWithData(NSData* data);
    static Ref<UIImage> imageWithCGImage(CGImageRef image);

    bool initWithCGImage(CGImageRef image);

    // Not owned by the caller; none for an image without a bitmap.
    CGImageRef CGImage() const { return image_; }
    CGSize size() const;

protected:
    ~UIImage() override = default;

private:
    Ref<::CGImage> image_;
};

// The image as PNG, or none when it cannot be encoded.
Ref<NSData> UIImagePNGRepresentation(UIImage* image);
