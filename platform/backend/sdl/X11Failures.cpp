/*
 * Keeps Xlib's errors in process-wide state: the first refused request waits there as text until
 * taken, while a lost connection is reported and exits at once.
 */
#include "backend/sdl/X11Failures.h"

#include <X11/Xlib.h>

#include <unistd.h>
#include <utility>

namespace backend {

namespace {

// Xlib calls its handlers without a pointer of ours: what they find lives here.
std::optional<std::string>& pendingFailure()
{
    static std::optional<std::string> failure;
    return failure;
}

ReportLine& lostServerReport()
{
    static ReportLine report = nullptr;
    return report;
}

int keepFailure(Display* display, XErrorEvent* error)
{
    // Later errors are dropped until the kept one is taken, so the first is the one told.
    if (pendingFailure())
        return 0;
    char text[256] = {};
    XGetErrorText(display, error->error_code, text, sizeof text);
    pendingFailure() = error->error_code == BadWindow || error->error_code == BadDrawable
                           ? std::string("the window is gone: it was destroyed by another program (") + text + ")"
                           : std::string("the X server refused a request of the window: ") + text;
    return 0;
}

int endOnLostServer(Display*)
{
    lostServerReport()("lost the connection to the X server");
    // Xlib would end the process if this returned; _exit also skips atexit handlers and static
    // destructors.
    _exit(1);
}

}

void watchX11Failures(ReportLine report)
{
    static const bool watching = [report] {
        // Set before the handlers go in, since endOnLostServer calls it unchecked.
        lostServerReport() = report;
        XSetErrorHandler(keepFailure);
        XSetIOErrorHandler(endOnLostServer);
        return true;
    }();
    (void)watching;
}

std::optional<std::string> takeX11Failure()
{
    // Emptying the slot lets keepFailure store the next error.
    return std::exchange(pendingFailure(), std::nullopt);
}

}
