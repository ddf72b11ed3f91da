#pragma once
// The user's own folders as the desktop records them in user-dirs.dirs:
//
//   # a comment
//   XDG_DOCUMENTS_DIR="$HOME/Documents"
//   XDG_PICTURES_DIR="/srv/photos"
//
// Each value is a double-quoted path, either under the home directory
// ("$HOME" first) or absolute, with shell escapes (\" \\ \$ \`). The file is
// read, never run: a line that is anything else is ignored, and of the lines
// that set one key the last well-formed one counts.

#include <optional>
#include <string>
#include <string_view>

namespace xdg {

// The folder that the text sets for a key such as "XDG_DOCUMENTS_DIR": an
// absolute path, or one under the home directory written with a leading "~"
// ("~" alone for the home directory itself). None when no line sets it.
std::optional<std::string> userDirectory(std::string_view fileText, std::string_view key);

// Where user-dirs.dirs sits: $XDG_CONFIG_HOME when it is an absolute path,
// otherwise .config in the home directory.
std::string userDirectoriesFile(const std::string& home);

}
