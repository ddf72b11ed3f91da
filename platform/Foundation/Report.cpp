/*
 * Builds one escaped line and hands it to standard error, with helpers that make outside text fit
 * to put in it.
 */
#include "Foundation/Report.h"

#include <cerrno>
#include <string>
#include <unistd.h>

namespace foundation {

void reportError(std::string_view message)
{
    std::string line = program_invocation_short_name;
    line += ": ";
    line += escaped(message);
    line += '\n';
    // A single write, so that the line is never split by other output.
    [[maybe_unused]] ssize_t written = ::write(STDERR_FILENO, line.data(), line.size());
}

void reportWriteFailure(const std::string& path, const std::string& failure)
{
    reportError("cannot write " + path + ": " + failure);
}

std::string escaped(std::string_view text)
{
    static const char hex[] = "0123456789abcdef";
    std::string safe;
    safe.reserve(text.size());
    for (const char byte : text) {
        // Where char is signed, a UTF-8 byte from 0x80 up would be negative and pass the test
        // below as a control character.
        const auto c = static_cast<unsigned char>(byte);
        if (c < 0x20 || c == 0x7f) {
            safe += "\\x";
            safe += hex[c >> 4];
            safe += hex[c & 0xf];
        } else {
            safe += byte;
        }
    }
    return safe;
}

std::string quoted(std::string_view word)
{
    // Counted in bytes before escaping, so the quoted result can be longer.
    constexpr std::size_t longest = 60;
    std::size_t length = word.size();
    if (length > longest) {
        // Cut between characters, not inside one.
        length = longest;
        // A character on bytes 59 to 61 makes word[60] a continuation byte, so length drops to 59
        // and the whole character goes.
        while (length > 0 && (static_cast<unsigned char>(word[length]) & 0xc0) == 0x80)
            --length;
    }
    return "'" + escaped(word.substr(0, length)) + (length < word.size() ? "..." : "") + "'";
}

}
