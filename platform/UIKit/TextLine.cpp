/*
 * Makes lines through a function looked up in the text module at run time, and centres a line by
 * its ink bounds.
 */
#include "UIKit/TextLine.h"

#include "Foundation/ProgramModule.h"
#include "Foundation/Report.h"

#include <cmath>
#include <cstdlib>

namespace {

TextLayoutMaker openTextModule()
{
    std::string failure;
    void* maker = programModuleFunction(textModuleName, textLayoutMakerName, failure);
    if (!maker) {
        // No text can be shown without it: the installation is broken.
        foundation::reportError("cannot lay out text: " + failure);
        std::abort();
    }
    return reinterpret_cast<TextLayoutMaker>(maker);
}

}

TextLine::TextLine(cairo_t* cairo, const std::string& text, const TextFont& font)
{
    // Initialised once, even if threads arrive together; later lines reuse the pointer.
    static const TextLayoutMaker makeLayout = openTextModule();
    layout_.reset(makeLayout(cairo, text, font));
}

TextLine::~TextLine() = default;

void TextLine::drawInkCentred(CGRect box, TextColour colour) const
{
    const CGRect ink = inkBounds();
    // Takes off the ink's own offset, as draw wants the line's edge: ink 40 wide starting at 2, in
    // a box 100 wide at 0, gives 28.
    const double x = std::round(box.origin.x + (box.size.width - ink.size.width) / 2.0 - ink.origin.x);
    const double top = std::round(box.origin.y + (box.size.height - ink.size.height) / 2.0 - ink.origin.y);
    draw(x, top + baseline(), colour);
}
