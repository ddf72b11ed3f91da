/*
 * Creates the shared screen on first use and keeps it afterwards.
 */
#include "UIKit/UIScreen.h"

UIScreen* UIScreen::mainScreen()
{
    static Ref<UIScreen> screen = alloc<UIScreen>();
    return screen;
}
