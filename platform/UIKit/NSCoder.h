#pragma once
// What an object archived in the interface description was saved with; its
// initWithCoder reads its own values back by key. A missing key reads as zero.

#include "CoreGraphics/CGGeometry.h"
#include "Foundation/NSString.h"

#include <string>

class NSCoder : public NSObject {
public:
    virtual bool containsValueForKey(const std::string& key) const = 0;
    virtual bool decodeBoolForKey(const std::string& key) const = 0;
    virtual Ref<NSString> decodeStringForKey(const std::string& key) const = 0;
    virtual CGRect decodeCGRectForKey(const std::string& key) const = 0;

protected:
    ~NSCoder() override = default;
};
