/*
 * Keeps one reason a thread; a later note replaces an earlier one not yet taken.
 */
#include "Foundation/InitFailure.h"

#include <utility>

namespace foundation {

namespace {

std::string& noted()
{
    thread_local std::string reason;
    return reason;
}

}

void noteInitFailure(std::string reason)
{
    noted() = std::move(reason);
}

std::string takeInitFailure()
{
    return std::exchange(noted(), {});
}

}
