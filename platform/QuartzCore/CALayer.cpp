/*
 * Keeps the tree of layers and marks what must be redone when one changes. Changes made here raise
 * the shared composite generation; a new size or scale also flags a layer with a delegate for
 * redrawing. displayIfNeeded acts on that flag later: display lets the delegate draw into a new
 * image, and setContents installs it. A parent owns its sublayers by Ref while they point back
 * with a plain pointer, so both ends change together.
 */
#include "QuartzCore/CALayer.h"

#include "CoreGraphics/CGBitmapContext.h"
#include "CoreGraphics/CGContextHost.h"
#include "QuartzCore/ContentsScale.h"

#include <algorithm>

CALayer::~CALayer()
{
    // A sublayer can outlive its parent through another Ref, and would keep a dangling pointer.
    for (const Ref<CALayer>& sublayer : sublayers_)
        sublayer->superlayer_ = nullptr;
}

void CALayer::setFrame(CGRect frame)
{
    const bool resized = !CGSizeEqualToSize(frame.size, frame_.size);
    frame_ = frame;
    if (resized && delegate_)
        setNeedsDisplay();
    setNeedsComposite();
}

void CALayer::setOpaque(bool opaque)
{
    opaque_ = opaque;
    setNeedsComposite();
}

void CALayer::setHidden(bool hidden)
{
    hidden_ = hidden;
    setNeedsComposite();
}

void CALayer::addSublayer(Ref<CALayer> layer)
{
    if (!layer || layer == this)
        return;
    Ref<CALayer> keep = layer;
    // Leaving the old parent first keeps the layer in one list only; adding it again to the same
    // parent moves it to the top.
    layer->removeFromSuperlayer();
    layer->superlayer_ = this;
    sublayers_.push_back(std::move(layer));
    setNeedsComposite();
}

void CALayer::removeFromSuperlayer()
{
    CALayer* parent = superlayer_;
    if (!parent)
        return;
    superlayer_ = nullptr;
    auto& siblings = parent->sublayers_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    // Static, so it touches no member: the erase may have dropped the last reference to this
    // layer.
    setNeedsComposite();
}

void CALayer::displayIfNeeded()
{
    if (!needsDisplay_)
        return;
    // Cleared before drawing, so that a setNeedsDisplay made during display() holds for the next
    // round.
    needsDisplay_ = false;
    display();
}

void CALayer::setContents(Ref<CGImage> contents)
{
    contents_ = std::move(contents);
    setNeedsComposite();
}

void CALayer::setContentsScale(CGFloat scale)
{
    // Written as a negation so that NaN is turned away too.
    if (!(scale > 0) || scale == contentsScale_)
        return;
    contentsScale_ = scale;
    if (delegate_)
        setNeedsDisplay();
    setNeedsComposite();
}

void CALayer::display()
{
    if (!delegate_)
        return;
    // Premultiplied ARGB in host words: what the view's own drawing (cairo) draws into.
    constexpr CGBitmapInfo layout = kCGImageAlphaPremultipliedFirst | kCGBitmapByteOrder32Host;
    // One a point, a fraction of a point left out, as it always was.
    const auto side = [this](CGFloat length) {
        const CGFloat largest = CGFloat(1 << 24);
        // At scale 1 a side of 10.7 points gives 10 pixels; at scale 2 it is rounded, 21.4 to 21.
        // The cap comes before the cast, which is undefined for a float too large for the integer.
        if (contentsScale_ == 1)
            return length >= 1 ? static_cast<std::size_t>(std::min(length, largest)) : std::size_t{0};
        return std::min(qc::pixelsFor(length, contentsScale_), static_cast<std::size_t>(largest));
    };
    Ref<CGImage> drawn = CGImageCreateCleared(side(frame_.size.width), side(frame_.size.height), layout);
    if (drawn) {
        Ref<CGContext> context = CGBitmapContextCreate(drawn->mutablePixels(), CGImageGetWidth(drawn),
                                                       CGImageGetHeight(drawn), 8, CGImageGetBytesPerRow(drawn),
                                                       CGImageGetColorSpace(drawn), layout);
        // At 1 cairo is left unopened until the delegate draws with it.
        if (context && contentsScale_ != 1)
            cairo_scale(CGContextCairo(context), contentsScale_, contentsScale_);
        if (context)
            delegate_->drawLayer(this, context);
    }
    // Reached without an image too: the old contents then go rather than stay at a stale size.
    setContents(std::move(drawn));
}
