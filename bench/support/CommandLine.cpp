/*
 * Reads the arguments as pairs of option and value and stores the values as text under the bare
 * name. Conversion waits until integer() or number() is called, so a malformed number throws there
 * and not in the constructor. Defaults are returned as given, without the range check.
 */
#include "CommandLine.h"

#include <algorithm>
#include <stdexcept>

namespace bench {

namespace {

// std::stol and std::stod throw logic errors of their own for text that is
// no number; every way of being wrong says the same here.
template <class Value, class Parse, class Acceptable>
Value parse(const std::string& name, const std::string& text, Parse parseText, Acceptable acceptable,
            const char* expected)
{
    // Made up front so that each failure below throws the same message.
    const std::invalid_argument wrong("--" + name + " takes " + expected + ", not '" + text + "'");
    Value value{};
    try {
        std::size_t used = 0;
        value = parseText(text, &used);
        // The parsers stop at the first character they cannot use: for "12x" they report 2 used
        // out of 3, and the text is refused. This throw is itself a logic error and passes through
        // the handler below.
        if (used != text.size())
            throw wrong;
    } catch (const std::logic_error&) {
        throw wrong;
    }
    if (!acceptable(value))
        throw wrong;
    return value;
}

}

CommandLine::CommandLine(int argc, char* argv[], const std::vector<std::string>& known)
{
    // An argument without the leading dashes gets an empty name. Whatever follows an option is its
    // value, even if it starts with dashes, and a repeated option keeps its last value.
    for (int i = 1; i < argc; i += 2) {
        const std::string option = argv[i];
        const std::string name = option.rfind("--", 0) == 0 ? option.substr(2) : std::string();
        if (std::find(known.begin(), known.end(), name) == known.end())
            throw std::invalid_argument("unknown option '" + option + "'");
        if (i + 1 >= argc)
            throw std::invalid_argument(option + " needs a value");
        values_[name] = argv[i + 1];
    }
}

std::string CommandLine::text(const std::string& name, const std::string& otherwise) const
{
    const auto found = values_.find(name);
    return found == values_.end() ? otherwise : found->second;
}

long CommandLine::integer(const std::string& name, long otherwise) const
{
    const auto found = values_.find(name);
    if (found == values_.end())
        return otherwise;
    return parse<long>(
        name, found->second, [](const std::string& text, std::size_t* used) { return std::stol(text, used); },
        [](long value) { return value >= 0; }, "a whole number, 0 or more");
}

double CommandLine::number(const std::string& name, double otherwise) const
{
    const auto found = values_.find(name);
    if (found == values_.end())
        return otherwise;
    // The comparison also turns down "nan", which std::stod accepts.
    return parse<double>(
        name, found->second, [](const std::string& text, std::size_t* used) { return std::stod(text, used); },
        [](double value) { return value > 0.0; }, "a number above 0");
}

}
