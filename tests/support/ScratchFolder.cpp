/*
 * Makes a uniquely named folder and removes it on destruction, with helpers that write and read
 * whole files as bytes.
 */
#include "ScratchFolder.h"

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <stdlib.h>
#include <sys/stat.h>

ScratchFolder::ScratchFolder()
{
    std::string name = (std::filesystem::temp_directory_path() / "pelorin-test-XXXXXX").string();
    if (!mkdtemp(name.data()))
        throw std::runtime_error("cannot make a scratch folder");
    path_ = name;
}

ScratchFolder::~ScratchFolder()
{
    // A test may have taken away the write permission of a folder inside.
    std::error_code error;
    // A folder's mode is changed before the increment that enters it, so even an unreadable one
    // can be walked and emptied.
    for (auto it = std::filesystem::recursive_directory_iterator(path_, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error))
        if (it->is_directory(error))
            chmod(it->path().c_str(), 0700);
    // Runs even if the walk stopped early; errors land in the variable and are not thrown from the
    // destructor.
    std::filesystem::remove_all(path_, error);
}

void writeTextFile(const std::filesystem::path& path, const std::string& text)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

std::string readTextFile(const std::filesystem::path& path)
{
    // A file that can't be opened reads as empty text.
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}
