/*
 * Changes two process-wide settings: a signal's disposition and malloc's mapping threshold.
 */
#include "UIKit/ProcessSetup.h"

#include <malloc.h>

#include <csignal>

namespace {

constexpr int mappedBlockSize = 1 << 20;

}

void prepareProcess()
{
    std::signal(SIGXFSZ, SIG_IGN);
    mallopt(M_MMAP_THRESHOLD, mappedBlockSize);
}
