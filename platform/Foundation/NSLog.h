#pragma once
// Writes one line to the log (standard error), after a prefix of the local date,
// the time with milliseconds, the program's name and its process id:
//   2026-12-21 08:15:52.123 pelorin[4242] message
// The message's control characters are escaped (\x0a, \x1b, as
// foundation::escaped does), so that each message is one line, whatever text
// from outside it holds.

void NSLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

#include <string>

// Platform-only: the line said of a file or an image data, "NAME: WHAT".
void logAbout(const std::string& name, const std::string& what);
