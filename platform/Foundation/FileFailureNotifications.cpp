/*
 * Packs a failed path and its reason into a userInfo dictionary and posts it through the default
 * center, whose observers have run by the time the call returns.
 */
#include "Foundation/FileFailureNotifications.h"

#include "Foundation/NSNotificationCenter.h"

void postFileFailure(const char* name, NSObject* object, const std::string& path, const std::string& reason)
{
    // Held in Refs because get() passes raw pointers, which own nothing.
    Ref<NSString> pathText = NSString::stringWithUTF8String(path);
    Ref<NSString> reasonText = NSString::stringWithUTF8String(reason);
    NSNotificationCenter::defaultCenter()->postNotificationName(
        NSString::literal(name), object,
        NSDictionary::dictionaryWithObjectsAndKeys(pathText.get(), NSString::literal(NSFilePathErrorKey),
                                                   reasonText.get(), NSString::literal(NSLocalizedFailureReasonErrorKey),
                                                   nullptr));
}
