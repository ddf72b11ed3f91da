#include "UIKit/UIResponder.h"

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
