#include "Foundation/XDGUserDirectories.h"

#include <cstdlib>

namespace xdg {
namespace {

constexpr std::string_view homeVariable = "$HOME";

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string_view trimLeading(std::string_view text)
{
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    return text;
}

// The path of one quoted value (the text after the opening quote, up to the
// end of the line), or none when it is not a value the format allows.
std::optional<std::string> quotedPath(std::string_view value)
{
    std::string path;
    const bool underHome = value.starts_with(homeVariable) && value.size() > homeVariable.size() &&
                           (value[homeVariable.size()] == '/' || value[homeVariable.size()] == '"');
    if (underHome)
        value.remove_prefix(homeVariable.size());
    for (;;) {
        if (value.empty())
            return std::nullopt;   // no closing quote
        const char c = value.front();
        value.remove_prefix(1);
        if (c == '"')
            break;
        if (c == '\\') {
            // Within double quotes a backslash escapes only these; before
            // anything else it stands for itself.
            if (value.empty())
                return std::nullopt;
            if (std::string_view("$`\"\\").find(value.front()) == std::string_view::npos)
                path += c;
            path += value.front();
            value.remove_prefix(1);
        } else if (c == '$' || c == '`') {
            return std::nullopt;   // a shell would expand it; we do not run the file
        } else {
            path += c;
        }
    }
    value = trimLeading(value);
    if (!value.empty() && value.front() != '#')
        return std::nullopt;
    if (underHome)
        return "~" + path;
    if (path.empty() || path.front() != '/')
        return std::nullopt;
    return path;
}

}

std::optional<std::string> userDirectory(std::string_view fileText, std::string_view key)
{
    std::optional<std::string> found;
    while (!fileText.empty()) {
        const std::size_t end = fileText.find('\n');
        std::string_view line = trimLeading(fileText.substr(0, end));
        fileText.remove_prefix(end == std::string_view::npos ? fileText.size() : end + 1);
        if (!line.starts_with(key) || line.find('\0') != std::string_view::npos)
            continue;
        line.remove_prefix(key.size());
        if (!line.starts_with("=\""))
            continue;
        line.remove_prefix(2);
        if (std::optional<std::string> path = quotedPath(line))
            found = std::move(path);
    }
    return found;
}

std::string userDirectoriesFile(const std::string& home)
{
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    const std::string folder = configHome && configHome[0] == '/' ? std::string(configHome) : home + "/.config";
    return folder + "/user-dirs.dirs";
}

}
