/*
 * Splits a frame's time on screen into durations that the format can hold.
 */
#include "recording/HeldFrame.h"

#include <algorithm>

namespace recording {

bool HeldFrame::writeShowing(Milliseconds until, Milliseconds longest,
                             const std::function<bool(Milliseconds)>& writeFrame,
                             const std::function<bool(Milliseconds)>& writeUnchanged)
{
    // Unsigned, so `until` must not be before `start`. With 25 to show and a longest of 10, it
    // writes 10, 10 and 5.
    Milliseconds duration = until - start;
    if (!writeFrame(std::min(duration, longest)))
        return false;
    while (duration > longest) {
        duration -= longest;
        if (!writeUnchanged(std::min(duration, longest)))
            return false;
    }
    held = false;
    return true;
}

}
