#pragma once
// Platform-only: CGContextDrawImage with the number of bands of destination
// rows it may draw at once chosen by the caller (CGContextDrawImage itself
// uses one a worker of the platform's pool). The bytes drawn do not depend
// on the number.

#include "CoreGraphics/CGContext.h"

namespace cg {

void drawImage(CGContextRef context, CGRect rect, CGImageRef image, unsigned bands);

}
