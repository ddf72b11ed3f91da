/*
 * Acts as a keyed decoder whose one value is a rectangle under the key "frame", given through
 * withFrame().
 */
#pragma once
// A coder holding a few values, as an archived view would carry them.

#include "UIKit/NSCoder.h"

#include <map>
#include <string>

class TestCoder final : public NSCoder {
public:
    static Ref<TestCoder> withFrame(CGRect frame)
    {
        Ref<TestCoder> coder = alloc<TestCoder>();
        coder->frame_ = frame;
        return coder;
    }

    bool containsValueForKey(const std::string& key) const override { return key == "frame"; }
    // This and the string decoder ignore the key, so even "frame" gives false or null here.
    bool decodeBoolForKey(const std::string&) const override { return false; }
    Ref<NSString> decodeStringForKey(const std::string&) const override { return nullptr; }
    // Must know the same key as containsValueForKey().
    CGRect decodeCGRectForKey(const std::string& key) const override { return key == "frame" ? frame_ : CGRectZero; }

private:
    CGRect frame_{};
};
