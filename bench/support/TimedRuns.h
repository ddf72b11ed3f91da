#pragma once
// The wall time of some work, repeated: one untimed run first, to warm the
// caches, then `runs` timed ones.

#include "Statistics.h"

#include <functional>

namespace bench {

Summary timed(int runs, const std::function<void()>& work);

}
