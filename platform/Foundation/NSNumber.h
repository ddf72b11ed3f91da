/*
 * Wraps an integer as an object; a fresh one holds 0, which reads as false.
 */
#pragma once

#include "Foundation/NSObject.h"

class NSNumber : public NSObject {
public:
    static Ref<NSNumber> numberWithBool(bool value);
    bool boolValue() const { return value_ != 0; }

protected:
    ~NSNumber() override = default;

private:
    long long value_ = 0;
};
