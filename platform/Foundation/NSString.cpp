/*
 * Creates string objects from UTF-8 text and joins path components.
 */
#include "Foundation/NSString.h"

#include <deque>

Ref<NSString> NSString::stringWithUTF8String(std::string_view text)
{
    Ref<NSString> string = alloc<NSString>();
    string->text_ = text;
    return string;
}

NSString* NSString::literal(std::string_view text)
{
    // Literals are kept here, one reference each, until the process ends.
    static std::deque<Ref<NSString>> literals;
    // Each call adds a new object, even for text seen before, so call it once per literal and keep
    // the pointer.
    literals.push_back(stringWithUTF8String(text));
    return literals.back();
}

Ref<NSString> NSString::stringByAppendingPathComponent(std::string_view component) const
{
    std::string path = text_;
    // Joins with one slash: "a//" and "/b" give "a/b". A lone "/" survives, and an empty path gets
    // no slash.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    while (!component.empty() && component.front() == '/')
        component.remove_prefix(1);
    if (!path.empty() && path.back() != '/')
        path += '/';
    path += component;
    return stringWithUTF8String(path);
}
