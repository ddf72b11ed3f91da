#include "UIKit/TextLine.h"

#include "Foundation/NSBundle.h"
#include "backend/ModuleFunction.h"
#include "backend/Report.h"

#include <cstdlib>

namespace {

// The module beside the program, as installed and in the build folder; a
// program built elsewhere in the build folder (a test, a benchmark) finds it
// on the search path its build gave it.
TextLayoutMaker openTextModule()
{
    std::string failure;
    void* maker = backend::moduleFunction(NSBundle::mainBundle()->bundlePath() + "/" + textModuleName,
                                          textLayoutMakerName, failure);
    if (!maker)
        maker = backend::moduleFunction(textModuleName, textLayoutMakerName, failure);
    if (!maker) {
        // No text can be shown without it: the installation is broken.
        backend::reportError("cannot lay out text: " + failure);
        std::abort();
    }
    return reinterpret_cast<TextLayoutMaker>(maker);
}

}

TextLine::TextLine(cairo_t* cairo, const std::string& text, const TextFont& font)
{
    static const TextLayoutMaker makeLayout = openTextModule();
    layout_.reset(makeLayout(cairo, text, font));
}

TextLine::~TextLine() = default;
