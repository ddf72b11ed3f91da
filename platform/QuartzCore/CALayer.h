#pragma once
// A layer: a rectangle in its superlayer with pixels of its own, and sublayers
// drawn over it in order.

#include "CoreGraphics/CGGeometry.h"
#include "CoreGraphics/CGImage.h"
#include "Foundation/NSObject.h"

#include <cstdint>
#include <vector>

class CGContext;

// The object that draws a layer's pixels (a view draws its own layer).
class CALayerDelegate {
public:
    virtual void drawLayer(class CALayer* layer, CGContext* context) = 0;
protected:
    ~CALayerDelegate() = default;
};

class CALayer : public NSObject {
public:
    CGRect frame() const { return frame_; }
    void setFrame(CGRect frame);
    CGRect bounds() const { return CGRectMake(0, 0, frame_.size.width, frame_.size.height); }

    bool isOpaque() const { return opaque_; }
    void setOpaque(bool opaque);
    bool isHidden() const { return hidden_; }
    void setHidden(bool hidden);

    CALayerDelegate* delegate() const { return delegate_; }
    void setDelegate(CALayerDelegate* delegate) { delegate_ = delegate; }

    CALayer* superlayer() const { return superlayer_; }
    const std::vector<Ref<CALayer>>& sublayers() const { return sublayers_; }
    void addSublayer(Ref<CALayer> layer);
    void removeFromSuperlayer();

    // The pixels the layer shows at its origin, contentsScale() of them a
    // point along each side, top row first; none shows nothing of its own.
    CGImage* contents() const { return contents_; }
    void setContents(Ref<CGImage> contents);
    // Pixels per point of the contents the layer is drawn into; a layer with
    // a delegate is drawn again at a new scale.
    CGFloat contentsScale() const { return contentsScale_; }
    void setContentsScale(CGFloat scale);

    void setNeedsDisplay() { needsDisplay_ = true; }
    bool needsDisplay() const { return needsDisplay_; }
    void displayIfNeeded();
    // New contents at the layer's size in pixels, transparent until the
    // delegate draws them through a bitmap context, whose drawing is in
    // points.
    virtual void display();

    // The screen shows something new; counts up whenever a layer's pixels or
    // geometry change, so that the screen is composed again only then.
    static void setNeedsComposite() { ++compositeGeneration_; }
    static std::uint64_t compositeGeneration() { return compositeGeneration_; }

protected:
    ~CALayer() override;

private:
    CGRect frame_{};
    bool opaque_ = false;
    bool hidden_ = false;
    bool needsDisplay_ = false;
    CGFloat contentsScale_ = 1;
    CALayerDelegate* delegate_ = nullptr;
    CALayer* superlayer_ = nullptr;
    std::vector<Ref<CALayer>> sublayers_;
    Ref<CGImage> contents_;

    static inline std::uint64_t compositeGeneration_ = 1;
};
