/*
 * Ends an encoder's file in a fixed order, stopping at the first step that fails.
 */
#include "recording/AnimationEncoder.h"

namespace recording {

bool AnimationEncoder::finishFile(StagedFile& file, bool shown, const std::function<bool()>& writeLastFrame,
                                  const std::function<bool()>& writeEnding)
{
    if (!failure_.empty())
        return false;
    if (!shown)
        return fail("nothing was shown");
    // Adds no reason here, so writeLastFrame must have recorded its own.
    if (!writeLastFrame())
        return false;
    if (!writeEnding() || !file.commit())
        return fail(file.failure());
    return true;
}

}
