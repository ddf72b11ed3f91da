/*
 * Keeps track of the one first responder and passes unhandled keys and touches along the responder
 * chain. The first responder is a single pointer shared by all responders, so setting it for one
 * takes it from another without any call to the loser. Each default handler calls the same handler
 * on the next responder, and an event that reaches a responder with no next one is dropped.
 */
#include "UIKit/UIResponder.h"

namespace {
// Not kept: a responder that goes stops being the first.
UIResponder*& currentFirstResponder()
{
    static UIResponder* responder = nullptr;
    return responder;
}
}

// Clears the shared pointer, which would otherwise dangle and receive the next key.
UIResponder::~UIResponder()
{
    if (currentFirstResponder() == this)
        currentFirstResponder() = nullptr;
}

bool UIResponder::becomeFirstResponder()
{
    if (!canBecomeFirstResponder())
        return false;
    currentFirstResponder() = this;
    return true;
}

// Also answers true for a responder that was not the first, and then leaves the current one in
// place.
bool UIResponder::resignFirstResponder()
{
    if (currentFirstResponder() == this)
        currentFirstResponder() = nullptr;
    return true;
}

bool UIResponder::isFirstResponder() const
{
    return currentFirstResponder() == this;
}

UIResponder* UIResponder::firstResponder()
{
    return currentFirstResponder();
}

void UIResponder::keyDown(const UIKey& key)
{
    if (UIResponder* next = nextResponder())
        next->keyDown(key);
}

void UIResponder::touchesBegan(UITouchSet* touches, UIEvent* event)
{
    if (UIResponder* next = nextResponder())
        next->touchesBegan(touches, event);
}

void UIResponder::touchesMoved(UITouchSet* touches, UIEvent* event)
{
    if (UIResponder* next = nextResponder())
        next->touchesMoved(touches, event);
}

void UIResponder::touchesEnded(UITouchSet* touches, UIEvent* event)
{
    if (UIResponder* next = nextResponder())
        next->touchesEnded(touches, event);
}

void UIResponder::touchesCancelled(UITouchSet* touches, UIEvent* event)
{
    if (UIResponder* next = nextResponder())
        next->touchesCancelled(touches, event);
}
