#pragma once
// Options of the form "--name value", each with a default.

#include <map>
#include <string>
#include <vector>

namespace bench {

class CommandLine {
public:
    // Throws std::invalid_argument for an option not in `known`, or one without a value.
    CommandLine(int argc, char* argv[], const std::vector<std::string>& known);

    std::string text(const std::string& name, const std::string& otherwise) const;
    long integer(const std::string& name, long otherwise) const;
    double number(const std::string& name, double otherwise) const;

private:
    std::map<std::string, std::string> values_;
};

}
