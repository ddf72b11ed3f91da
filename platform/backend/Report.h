#pragma once
// One line on standard error for the user, after the program's name:
//   pelorin: no display: set DISPLAY or run with --headless

#include <string>
#include <string_view>

namespace backend {
void reportError(std::string_view message);
// "cannot write PATH: REASON", the path escaped as below: it may come from a
// script.
void reportWriteFailure(const std::string& path, const std::string& failure);

// A word from a file, quoted for such a line: 'word', its control characters
// escaped (\x1b), a long word cut short ('...').
std::string quoted(std::string_view word);
// Text from outside (a file's name, say), whole, with its control characters
// escaped as in quoted: it stays on its line and sends the terminal nothing.
std::string escaped(std::string_view text);
}
