#pragma once
// The folder the user named for the photo library, looked at before the run:
// a file, or a folder that cannot be read, is a mistake to refuse at once,
// rather than a library that is quietly empty for the whole run. A folder
// that is not there yet is an empty library, as a new camera's is, and is
// said once in the log.

#include <optional>
#include <string>

// The reason to refuse the folder ("PATH is not a folder"), or none.
std::optional<std::string> refusalOfLibraryFolder(const std::string& path);
