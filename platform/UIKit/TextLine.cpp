#include "UIKit/TextLine.h"

#include "Foundation/ProgramModule.h"
#include "backend/Report.h"

#include <cstdlib>

namespace {

TextLayoutMaker openTextModule()
{
    std::string failure;
    void* maker = programModuleFunction(textModuleName, textLayoutMakerName, failure);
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
