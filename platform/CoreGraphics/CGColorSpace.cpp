/*
 * Builds device and indexed colour spaces and answers queries about them. The create functions
 * pass an init method to make, and that method checks the arguments before it stores anything of
 * its own. The query functions at the end accept a null space and otherwise read what init stored.
 */
#include "CoreGraphics/CGColorSpace.h"

bool CGColorSpace::initWithModel(CGColorSpaceModel model)
{
    if (!NSObject::init())
        return false;
    // Indexed is refused here because it needs a base and a table, which initIndexed takes.
    if (model != kCGColorSpaceModelMonochrome && model != kCGColorSpaceModelRGB && model != kCGColorSpaceModelCMYK)
        return false;
    model_ = model;
    return true;
}

bool CGColorSpace::initIndexed(CGColorSpace* base, std::size_t lastIndex, const std::uint8_t* table)
{
    // An index is one byte, so 255 is the highest. An indexed base is refused, so palettes never
    // nest.
    if (!NSObject::init() || !base || base->model() == kCGColorSpaceModelIndexed || !table || lastIndex > 255)
        return false;
    model_ = kCGColorSpaceModelIndexed;
    base_ = Ref<CGColorSpace>(base);
    // Copied, so the caller may free its table afterwards. A lastIndex of 3 over RGB reads 4 x 3 =
    // 12 bytes.
    table_.assign(table, table + (lastIndex + 1) * base->numberOfComponents());
    return true;
}

std::size_t CGColorSpace::numberOfComponents() const
{
    switch (model_) {
    case kCGColorSpaceModelMonochrome:
        return 1;
    case kCGColorSpaceModelRGB:
        return 3;
    case kCGColorSpaceModelCMYK:
        return 4;
    case kCGColorSpaceModelIndexed:
        // A pixel holds one palette index, however many components the base has.
        return 1;
    default:
        return 0;
    }
}

Ref<CGColorSpace> CGColorSpaceCreateDeviceRGB()
{
    return make<CGColorSpace>(&CGColorSpace::initWithModel, kCGColorSpaceModelRGB);
}

Ref<CGColorSpace> CGColorSpaceCreateDeviceGray()
{
    return make<CGColorSpace>(&CGColorSpace::initWithModel, kCGColorSpaceModelMonochrome);
}

Ref<CGColorSpace> CGColorSpaceCreateIndexed(CGColorSpaceRef base, std::size_t lastIndex, const std::uint8_t* table)
{
    return make<CGColorSpace>(&CGColorSpace::initIndexed, base, lastIndex, table);
}

CGColorSpaceModel CGColorSpaceGetModel(CGColorSpaceRef space)
{
    return space ? space->model() : kCGColorSpaceModelUnknown;
}

std::size_t CGColorSpaceGetNumberOfComponents(CGColorSpaceRef space)
{
    return space ? space->numberOfComponents() : 0;
}

CGColorSpaceRef CGColorSpaceGetBaseColorSpace(CGColorSpaceRef space)
{
    return space ? space->baseColorSpace() : nullptr;
}

std::size_t CGColorSpaceGetColorTableCount(CGColorSpaceRef space)
{
    if (!space || space->model() != kCGColorSpaceModelIndexed || !space->baseColorSpace())
        return 0;
    // Undoes the multiplication in initIndexed: 12 bytes over RGB give 4 entries.
    return space->colorTable().size() / space->baseColorSpace()->numberOfComponents();
}
