/*
 * Wraps a bitmap for the interface: without one, initialising fails, and the size is the bitmap's
 * width and height in pixels, unscaled.
 */
#include "UIKit/UIImage.h"

Ref<UIImage> UIImage::imageWithCGImage(CGImageRef image)
{
    return make<UIImage>(&UIImage::initWithCGImage, image);
}

bool UIImage::initWithCGImage(CGImageRef image)
{
    if (!NSObject::init() || !image)
        return false;
    image_ = Ref<::CGImage>(image);
    return true;
}

CGSize UIImage::size() const
{
    return CGSizeMake(static_cast<CGFloat>(CGImageGetWidth(image_)), static_cast<CGFloat>(CGImageGetHeight(image_)));
}
