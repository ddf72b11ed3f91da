/*
 * Decides which kinds of OpenGL to try for a context, in order of preference, and puts each into
 * words for messages. An empty list means refusal, with the reason in `failure`; otherwise
 * `failure` is left as it was.
 */
#include "OpenGLES/ServingGL.h"

#include "Foundation/Report.h"

#include <cstdlib>
#include <string_view>

namespace eagl {

std::vector<ServingGL> servingGLToTry(int esVersion, std::string& failure)
{
    if (esVersion != 1)
        return {ServingGL::openGLES2};
    const char* chosen = std::getenv(servingGLVariable);
    // A variable that is set but empty counts as unset.
    if (!chosen || !*chosen)
        return {ServingGL::openGLES1, ServingGL::desktopCompatibility};
    if (std::string_view(chosen) == "desktop")
        return {ServingGL::desktopCompatibility};
    failure = std::string(servingGLVariable) + " takes 'desktop' or nothing, not " + foundation::quoted(chosen);
    return {};
}

const char* describe(ServingGL serving)
{
    switch (serving) {
    case ServingGL::openGLES1: return "OpenGL ES 1";
    case ServingGL::openGLES2: return "OpenGL ES 2";
    case ServingGL::desktopCompatibility: break;
    }
    return "desktop OpenGL";
}

}
