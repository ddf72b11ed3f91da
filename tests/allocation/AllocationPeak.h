#pragma once
// Counts the bytes this program holds from operator new (which every pixel
// buffer of the platform comes from), and the most it held since the last
// reset.

#include <cstddef>

namespace allocation {

std::size_t held();
std::size_t peak();
void resetPeak();

}
