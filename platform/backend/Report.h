#pragma once
// One line on standard error for the user, after the program's name:
//   pelorin: no display: set DISPLAY or run with --headless

#include <string_view>

namespace backend {
void reportError(std::string_view message);
}
