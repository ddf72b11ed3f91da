#pragma once
// Platform-only: a view whose content is taller than itself. Dragging scrolls
// it, and a drag that lets go moving keeps it going, slowing down; the mouse
// wheel scrolls it too. A touch that lifts where it came down is a tap on
// the content. Subclasses draw the visible part of the content.

#include "Foundation/NSTimer.h"
#include "UIKit/UIView.h"

#include <cairo.h>

#include <functional>
#include <optional>

class PickerScrollView : public UIView {
public:
    bool initWithFrame(CGRect frame) override;

    CGFloat contentOffset() const { return offset_; }
    // Clamped to the content.
    void setContentOffset(CGFloat offset);
    void scrollBy(CGFloat points) { setContentOffset(offset_ + points); }
    // Scrolls as little as needed to show the content from top to bottom.
    void scrollToShow(CGFloat top, CGFloat bottom);
    bool isDecelerating() const { return momentum_ != nullptr; }
    void stopScrolling();
    // A finger is down on it; the handler is called when it lifts.
    bool isTouched() const { return tracking_; }
    void setLiftHandler(std::function<void()> handler) { liftHandler_ = std::move(handler); }

    void touchesBegan(UITouchSet* touches, UIEvent* event) override;
    void touchesMoved(UITouchSet* touches, UIEvent* event) override;
    void touchesEnded(UITouchSet* touches, UIEvent* event) override;
    void touchesCancelled(UITouchSet* touches, UIEvent* event) override;
    bool scrollWheel(CGPoint location, CGFloat notches) override;

    bool canBecomeFirstResponder() const override { return true; }
    void keyDown(const UIKey& key) override;
    // The item with the focus ring, if any; none after new content.
    std::optional<std::size_t> focusedItem() const;
    void setFocusedItem(std::optional<std::size_t> item);
    // After the items changed: scrolled and focused within them, nothing else moved.
    void keepWithinItems();
    // What choosing an item does, given its index.
    void setTapHandler(std::function<void(std::size_t)> handler) { tapHandler_ = std::move(handler); }

    void drawRect(CGRect rect) override;

protected:
    ~PickerScrollView() override;

    virtual CGFloat contentHeight() const = 0;
    // Draws the content between top and top + the view's height, in the
    // content's coordinates (the context is already moved).
    virtual void drawContent(cairo_t* cairo, CGFloat top, CGFloat height) = 0;
    virtual void tapped(CGPoint inContent) = 0;
    virtual std::size_t itemCount() const = 0;
    virtual std::size_t itemsPerRow() const { return 1; }
    // The item's place in the content's coordinates.
    virtual CGRect itemRect(std::size_t item) const = 0;
    // The user chose the item: tapped it, or pressed Return on it.
    void itemChosen(std::size_t item);

private:
    void decelerate();
    // Moves the focus by so many items (rows count itemsPerRow each); the
    // first move puts it on the first item.
    void moveFocus(long by);
    void lifted();

    CGFloat offset_ = 0;
    bool tracking_ = false;
    bool dragging_ = false;
    CGPoint touchStart_{};
    CGFloat lastY_ = 0;
    double lastTime_ = 0;
    CGFloat velocity_ = 0;   // points a second, content moving up
    Ref<NSTimer> momentum_;
    backend::Nanoseconds lastStep_ = 0;
    std::optional<std::size_t> focused_;
    std::function<void(std::size_t)> tapHandler_;
    std::function<void()> liftHandler_;
};
