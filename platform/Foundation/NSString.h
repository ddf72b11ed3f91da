#pragma once
// An immutable string of UTF-8 text.

#include "Foundation/NSObject.h"

#include <string>
#include <string_view>

class NSString : public NSObject {
public:
    static Ref<NSString> stringWithUTF8String(std::string_view text);
    // A constant string object that lives for the whole run.
    static NSString* literal(std::string_view text);

    const std::string& UTF8String() const { return text_; }
    bool isEqualToString(const NSString* other) const { return other && text_ == other->text_; }
    Ref<NSString> stringByAppendingPathComponent(std::string_view component) const;

protected:
    ~NSString() override = default;

private:
    std::string text_;
};
