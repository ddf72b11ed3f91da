#pragma once
// Xlib ends the process with a report of its own when a request fails (the
// window destroyed under the program) or when the X server goes away. These
// take over both: a failed request is kept for the window to report in one
// line and end the run in order; a lost server is reported in one line and
// ends the process at once, since no X call can work any more.

#include "backend/WindowModule.h"

#include <optional>
#include <string>

namespace backend {

// Puts the handlers in place for the process, a lost server said through
// `report`; a second call does nothing.
void watchX11Failures(ReportLine report);

// The first failed request since the last call, described for the user.
std::optional<std::string> takeX11Failure();

}
