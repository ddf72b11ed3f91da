#pragma once
// One line on standard error for the user, after the program's name:
//   pelorin: no display: set DISPLAY or run with --headless

#include <string>
#include <string_view>

namespace backend {
void reportError(std::string_view message);

// A word from a file, quoted for such a line: 'word', its control characters
// escaped (\x1b), a long word cut short ('...').
std::string quoted(std::string_view word);
}
