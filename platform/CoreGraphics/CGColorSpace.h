#pragma once
// Colour spaces: what the components of a pixel mean.

#include "Foundation/NSObject.h"

#include <cstddef>
#include <cstdint>
#include <vector>

enum CGColorSpaceModel {
    kCGColorSpaceModelUnknown = -1,
    kCGColorSpaceModelMonochrome = 0,
    kCGColorSpaceModelRGB = 1,
    kCGColorSpaceModelCMYK = 2,
    kCGColorSpaceModelIndexed = 5,
};

class CGColorSpace : public NSObject {
public:
    bool initWithModel(CGColorSpaceModel model);
    // A palette over a base space: lastIndex + 1 entries of the base's
    // components each, one byte a component.
    bool initIndexed(CGColorSpace* base, std::size_t lastIndex, const std::uint8_t* table);

    CGColorSpaceModel model() const { return model_; }
    std::size_t numberOfComponents() const;
    CGColorSpace* baseColorSpace() const { return base_; }
    const std::vector<std::uint8_t>& colorTable() const { return table_; }

protected:
    ~CGColorSpace() override = default;

private:
    CGColorSpaceModel model_ = kCGColorSpaceModelUnknown;
    Ref<CGColorSpace> base_;
    std::vector<std::uint8_t> table_;
};

using CGColorSpaceRef = CGColorSpace*;

Ref<CGColorSpace> CGColorSpaceCreateDeviceRGB();
Ref<CGColorSpace> CGColorSpaceCreateDeviceGray();
// None when the base is missing or indexed, or the table is empty or past 256 entries.
Ref<CGColorSpace> CGColorSpaceCreateIndexed(CGColorSpaceRef base, std::size_t lastIndex, const std::uint8_t* table);

CGColorSpaceModel CGColorSpaceGetModel(CGColorSpaceRef space);
std::size_t CGColorSpaceGetNumberOfComponents(CGColorSpaceRef space);
CGColorSpaceRef CGColorSpaceGetBaseColorSpace(CGColorSpaceRef space);
std::size_t CGColorSpaceGetColorTableCount(CGColorSpaceRef space);
