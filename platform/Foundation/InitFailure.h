#pragma once
// Why the last initialiser run on this thread gave no object, when it can
// say: an initialiser yields only its object or none, so one that fails for a
// reason the user should hear (no OpenGL ES, say) notes it here, as errno
// sits beside a C call's -1. Whoever asked for the object takes the reason.

#include <string>

namespace foundation {

void noteInitFailure(std::string reason);
// The reason noted since the last take, or an empty one; the note is cleared.
std::string takeInitFailure();

}
