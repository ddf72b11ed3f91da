#pragma once
// A touch script of long use: flicks, pinches and taps on the photo button at
// random, from a seed, with a capture at the end of every minute. Each tap
// opens the photo picker, which then either picks the photo or is cancelled.

#include <string>

namespace bench {

struct SoakPlan {
    unsigned seed = 1;
    int minutes = 60;
    std::string captureFolder;   // minute-1.png, minute-2.png, ...
    std::string photo;           // the one photo of the picker's library, by name
};

std::string soakScript(const SoakPlan& plan);
std::string captureOfMinute(const SoakPlan& plan, int minute);

}
