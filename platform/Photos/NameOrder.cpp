#include "Photos/NameOrder.h"

#include <algorithm>

namespace photos {

namespace {

// The environment's locale, or the plain one when the environment names a
// locale that is not installed.
std::locale environmentLocale()
{
    try {
        return std::locale("");
    } catch (const std::runtime_error&) {
        return std::locale::classic();
    }
}

// The plain locale knows the case of ASCII letters only; names are UTF-8,
// so their case is taken from its UTF-8 form where the system has it.
std::locale withUnicodeCase(const std::locale& locale)
{
    if (locale != std::locale::classic())
        return locale;
    try {
        return std::locale(locale, std::locale("C.UTF-8"), std::locale::ctype);
    } catch (const std::runtime_error&) {
        return locale;
    }
}

// UTF-8 as characters; a byte that is no part of a character stands for
// itself as U+FFFD (the bytes still tell such names apart).
std::wstring characters(const std::string& text)
{
    std::wstring decoded;
    decoded.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const int more = lead < 0x80             ? 0
                         : (lead & 0xE0) == 0xC0 ? 1
                         : (lead & 0xF0) == 0xE0 ? 2
                         : (lead & 0xF8) == 0xF0 ? 3
                                                 : -1;
        char32_t c = more == 0 ? lead : more == 1 ? lead & 0x1F : more == 2 ? lead & 0x0F : lead & 0x07;
        bool whole = more >= 0 && i + static_cast<std::size_t>(more) < text.size();
        for (int k = 1; whole && k <= more; ++k) {
            const auto next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
            whole = (next & 0xC0) == 0x80;
            c = (c << 6) | (next & 0x3F);
        }
        constexpr char32_t shortest[] = {0, 0x80, 0x800, 0x10000};
        if (!whole || c < shortest[more] || c > 0x10FFFF || (c >= 0xD800 && c < 0xE000)) {
            decoded += L'\uFFFD';
            ++i;
            continue;
        }
        decoded += static_cast<wchar_t>(c);
        i += static_cast<std::size_t>(more) + 1;
    }
    return decoded;
}

bool isDigit(wchar_t c)
{
    return c >= L'0' && c <= L'9';
}

}

NameOrder::NameOrder() : NameOrder(environmentLocale()) {}

NameOrder::NameOrder(const std::locale& locale) : locale_(withUnicodeCase(locale)) {}

NameOrder::Key NameOrder::key(const std::string& name) const
{
    const auto& cases = std::use_facet<std::ctype<wchar_t>>(locale_);
    const auto& collation = std::use_facet<std::collate<wchar_t>>(locale_);
    Key key;
    key.name_ = name;
    const std::wstring text = characters(name);
    for (auto at = text.begin(); at != text.end();) {
        const bool number = isDigit(*at);
        const auto end = std::find_if(at, text.end(), [&](wchar_t c) { return isDigit(c) != number; });
        std::wstring part(at, end);
        if (number) {
            part.erase(0, std::min(part.find_first_not_of(L'0'), part.size() - 1));
        } else {
            cases.tolower(part.data(), part.data() + part.size());
            part = collation.transform(part.data(), part.data() + part.size());
        }
        key.parts_.push_back({number, std::move(part)});
        at = end;
    }
    return key;
}

bool operator<(const NameOrder::Key& a, const NameOrder::Key& b)
{
    const std::size_t common = std::min(a.parts_.size(), b.parts_.size());
    for (std::size_t i = 0; i < common; ++i) {
        const NameOrder::Key::Part& x = a.parts_[i];
        const NameOrder::Key::Part& y = b.parts_[i];
        if (x.number != y.number)
            return x.number;   // numbers before words, as digits before letters
        if (x.number && x.text.size() != y.text.size())
            return x.text.size() < y.text.size();
        if (x.text != y.text)
            return x.text < y.text;
    }
    if (a.parts_.size() != b.parts_.size())
        return a.parts_.size() < b.parts_.size();
    return a.name_ < b.name_;
}

}
