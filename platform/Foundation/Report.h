#pragma once
// One line on standard error for the user, after the program's name:
//   pelorin: no display: set DISPLAY or run with --headless

#include <string>
#include <string_view>

namespace foundation {
// The message's control characters are escaped as in `escaped`, so that it
// stays one line whatever text from outside it holds; escaping is
// idempotent, so parts escaped already read the same.
void reportError(std::string_view message);
// "cannot write PATH: REASON".
void reportWriteFailure(const std::string& path, const std::string& failure);

// A word from a file, quoted for such a line: 'word', its control characters
// escaped (\x1b), a long word cut short ('...').
std::string quoted(std::string_view word);
// Text from outside (a file's name, say), whole, with its control characters
// escaped as in quoted: it stays on its line and sends the terminal nothing.
std::string escaped(std::string_view text);
}
