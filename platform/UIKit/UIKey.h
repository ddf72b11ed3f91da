#pragma once
// A key pressed on a hardware keyboard: which key (its USB HID usage, so the
// same key whatever the keyboard's layout) and the modifier keys held with it.

#include <cstdint>

enum UIKeyboardHIDUsage : std::uint32_t {
    UIKeyboardHIDUsageKeyboardReturnOrEnter = 0x28,
    UIKeyboardHIDUsageKeyboardEscape = 0x29,
    UIKeyboardHIDUsageKeyboardDeleteOrBackspace = 0x2A,
    UIKeyboardHIDUsageKeyboardSpacebar = 0x2C,
    UIKeyboardHIDUsageKeyboardHome = 0x4A,
    UIKeyboardHIDUsageKeyboardPageUp = 0x4B,
    UIKeyboardHIDUsageKeyboardEnd = 0x4D,
    UIKeyboardHIDUsageKeyboardPageDown = 0x4E,
    UIKeyboardHIDUsageKeyboardRightArrow = 0x4F,
    UIKeyboardHIDUsageKeyboardLeftArrow = 0x50,
    UIKeyboardHIDUsageKeyboardDownArrow = 0x51,
    UIKeyboardHIDUsageKeyboardUpArrow = 0x52,
    UIKeyboardHIDUsageKeypadEnter = 0x58,
};

enum UIKeyModifierFlags : std::uint32_t {
    UIKeyModifierShift = 1u << 17,
    UIKeyModifierControl = 1u << 18,
    UIKeyModifierAlternate = 1u << 19,
};

struct UIKey {
    std::uint32_t keyCode = 0;         // a UIKeyboardHIDUsage
    std::uint32_t modifierFlags = 0;   // UIKeyModifierFlags, or-ed

    bool is(UIKeyboardHIDUsage usage, std::uint32_t modifiers = 0) const
    {
        return keyCode == usage && modifierFlags == modifiers;
    }
};
