/*
 * Makes number objects from truth values, stored as 1 or 0.
 */
#include "Foundation/NSNumber.h"

Ref<NSNumber> NSNumber::numberWithBool(bool value)
{
    Ref<NSNumber> number = alloc<NSNumber>();
    number->value_ = value ? 1 : 0;
    return number;
}
