#pragma once
// A drawing context over a bitmap.

#include "CoreGraphics/CGGeometry.h"
#include "Foundation/NSObject.h"

#include <memory>

class CABitmap;

class CGContext : public NSObject {
public:
    CGContext();
    // A context that draws into the bitmap, which must be 32-bit premultiplied
    // and outlive the context.
    static Ref<CGContext> contextOver(CABitmap& bitmap);

    struct Host;   // the drawing library's state, for platform code that draws
    Host& host() const { return *host_; }

protected:
    ~CGContext() override;

private:
    std::unique_ptr<Host> host_;   // its type is known only to platform code
};

using CGContextRef = CGContext*;
