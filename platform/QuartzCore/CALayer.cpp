#include "QuartzCore/CALayer.h"

#include "CoreGraphics/CGContext.h"

#include <algorithm>

CALayer::~CALayer()
{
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
    setNeedsComposite();
}

void CALayer::displayIfNeeded()
{
    if (!needsDisplay_)
        return;
    needsDisplay_ = false;
    display();
}

void CALayer::display()
{
    if (!delegate_)
        return;
    contents_.resize(static_cast<int>(frame_.size.width), static_cast<int>(frame_.size.height),
                     CABitmap::Format::argb32Premultiplied);
    if (contents_.empty())
        return;
    std::fill(contents_.data(), contents_.data() + contents_.stride() * contents_.height(), 0);
    Ref<CGContext> context = CGContext::contextOver(contents_);
    if (context)
        delegate_->drawLayer(this, context);
    setNeedsComposite();
}
