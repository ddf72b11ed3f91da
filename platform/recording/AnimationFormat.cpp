/*
 * Picks the format by the text after the last dot of the file name, with case ignored.
 */
#include "recording/AnimationEncoder.h"

#include <algorithm>
#include <cctype>

namespace recording {

std::optional<AnimationFormat> animationFormatFor(const std::string& path)
{
    // Looking for a slash too keeps a folder's dot from counting: "a.png/out" stops at the slash
    // and gives none.
    const std::size_t dot = path.find_last_of("./");
    if (dot == std::string::npos || path[dot] != '.')
        return std::nullopt;
    std::string extension = path.substr(dot + 1);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (extension == "webp")
        return AnimationFormat::webp;
    if (extension == "png")
        return AnimationFormat::apng;
    return std::nullopt;
}

}
