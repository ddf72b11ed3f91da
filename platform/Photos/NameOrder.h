#pragma once
// Names of files and folders in the order a desktop's file manager lists
// them: by the collation of the user's locale, letters alike in either case,
// and the numbers in them by their value ("9", "10", "2020"). Names that come
// out alike ("a1" and "A01") go by their bytes, so that the order is total.

#include <locale>
#include <string>
#include <vector>

namespace photos {

class NameOrder {
public:
    // The order of the environment's locale (LC_ALL, LC_COLLATE, LANG); the
    // plain one where that names no locale the system has.
    NameOrder();
    explicit NameOrder(const std::locale& locale);

    // What a name is compared by, worked out once for many comparisons.
    class Key {
    public:
        friend bool operator<(const Key& a, const Key& b);

    private:
        friend class NameOrder;
        struct Part {
            bool number;
            std::wstring text;   // digits without leading zeros, or the collation's form of lower-case text
        };
        std::vector<Part> parts_;
        std::string name_;
    };

    Key key(const std::string& name) const;
    bool operator()(const std::string& a, const std::string& b) const { return key(a) < key(b); }

private:
    std::locale locale_;
};

}
