#include "UIKit/UIApplicationRun.h"

#include "Foundation/NSRunLoop.h"
#include "Foundation/Report.h"
#include "UIKit/UIImagePickerController.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UIWindow.h"

#include <algorithm>

UIApplicationRun::UIApplicationRun(UIApplication* application, backend::Backend& host)
    : application_(application), host_(host)
{
    host_.setEventHandler(this);
    UIScreen::mainScreen()->setScale(static_cast<CGFloat>(host_.screenScale()));
}

UIApplicationRun::~UIApplicationRun()
{
    host_.setEventHandler(nullptr);
}

void UIApplicationRun::displayPass()
{
    // A hidden window stops drawing for the host, but a recording still needs its screens, so any
    // observer turns drawing on regardless.
    display((host_.wantsEveryScreen() && !hidden_) || !screenObservers_.empty());
}

void UIApplicationRun::display(bool drawing)
{
    UIWindow* window = application_->keyWindow();
    writeFailureAlerts_.present(window);
    followScreenScale(window);
    if (window)
        window->layoutIfNeeded();
    if (!drawing)
        return;
    if (window)
        window->displayIfNeeded();
    if (CALayer::compositeGeneration() == composedGeneration_)
        return;
    composedGeneration_ = CALayer::compositeGeneration();
    const CGRect screen = UIScreen::mainScreen()->bounds();
    renderer_.render(window && !window->isHidden() ? window->layer() : nullptr,
                     static_cast<int>(screen.size.width), static_cast<int>(screen.size.height),
                     UIScreen::mainScreen()->scale());
    host_.present(renderer_.image());
    const backend::Nanoseconds now = host_.clock().now();
    // Work waiting for a screen starts now, before the observers' own
    // (a recording may wait for its encoder), and is shown on the next.
    NSRunLoop::mainRunLoop()->screenPresented();
    if (screenObservers_.empty())
        return;
    // Observers see the screen in points, whatever the window's scale.
    const backend::ScreenImage shown = renderer_.imageInPoints();
    for (backend::ScreenObserver* observer : screenObservers_)
        observer->screenPresented(shown, now);
}

// The host shows the screen at another scale now (the window was resized,
// or moved to another output): everything is laid out and drawn again at it.
void UIApplicationRun::followScreenScale(UIWindow* window)
{
    const auto scale = static_cast<CGFloat>(host_.screenScale());
    if (scale == UIScreen::mainScreen()->scale())
        return;
    UIScreen::mainScreen()->setScale(scale);
    if (window)
        window->setContentScaleFactorOfTree(scale);
}

void UIApplicationRun::addScreenObserver(backend::ScreenObserver* observer)
{
    screenObservers_.push_back(observer);
}

void UIApplicationRun::removeScreenObserver(backend::ScreenObserver* observer)
{
    std::erase(screenObservers_, observer);
}

std::unique_ptr<recording::ScreenRecording> UIApplicationRun::beginRecording(const std::string& path,
                                                                           std::string& failure)
{
    std::unique_ptr<recording::ScreenRecording> recording =
        recording::ScreenRecording::open(path, host_.clock().now(), failure);
    if (!recording)
        return nullptr;
    recording->screenShown(renderer_.imageInPoints());
    addScreenObserver(recording.get());
    return recording;
}

bool UIApplicationRun::finishRecording(std::unique_ptr<recording::ScreenRecording> recording)
{
    if (!recording)
        return true;
    removeScreenObserver(recording.get());
    std::string failure;
    if (recording->finish(host_.clock().now(), failure))
        return true;
    recording::reportRecordingFailure(recording->path(), failure);
    return false;
}

bool UIApplicationRun::startRecording(const std::string& path, std::string& failure)
{
    runRecording_ = beginRecording(path, failure);
    return runRecording_ != nullptr;
}

bool UIApplicationRun::finishRunRecording()
{
    return finishRecording(std::move(runRecording_));
}

// A host that does not look at every screen has the views drawn only now, and
// drawing is what asks for the work some views show (the thumbnails of a grid):
// that awaited work (see NSRunLoop.h) comes in before the screen is composed
// for looking, as it would have, had the views been drawn on every pass.
void UIApplicationRun::displayForLooking()
{
    display(true);
    // Drawing with newly arrived work can ask for more, so this repeats until a round settles
    // nothing.
    while (NSRunLoop::mainRunLoop()->settleAwaitedWork())
        display(true);
}

bool UIApplicationRun::capture(const std::string& path, std::string& failure)
{
    displayForLooking();
    return capturesWindowPixels_ ? renderer_.writePNG(path, failure) : renderer_.writePNGInPoints(path, failure);
}

void UIApplicationRun::touchInput(const backend::TouchInput& input)
{
    touchTracker_.touchInput(input);
}

void UIApplicationRun::wheelInput(const backend::WheelInput& input)
{
    const CGPoint location = CGPointMake(input.x, input.y);
    UIWindow* window = application_->keyWindow();
    // A pinch under way keeps the wheel until its fingers lift.
    if (window && !wheelPinch_.isDown())
        for (UIView* view = window->hitTest(window->convertPointFromView(location, nullptr)); view;
             view = view->superview())
            if (view->scrollWheel(view->convertPointFromView(location, nullptr), input.notches))
                return;
    // Reached when a pinch is already down, when there is no window, or when no view from the one
    // hit up to the root took the turn.
    wheelPinch_.turn(input.notches);
}

void UIApplicationRun::screenVisibilityChanged(bool visible)
{
    hidden_ = !visible;
    NSRunLoop::mainRunLoop()->setTimersSuspended(hidden_);
}

void UIApplicationRun::keyInput(const backend::KeyInput& input)
{
    UIResponder* responder = UIResponder::firstResponder();
    if (!responder)
        return;
    // Modifiers combine as bits: shift and alt together give UIKeyModifierShift |
    // UIKeyModifierAlternate, and none gives 0.
    const UIKey key{input.usage, (input.shift ? UIKeyModifierShift : 0u) | (input.control ? UIKeyModifierControl : 0u) |
                                     (input.alt ? UIKeyModifierAlternate : 0u)};
    // Handling the key may drop the last other reference to the responder; this one keeps it alive
    // until keyDown returns.
    Ref<UIResponder> keep(responder);
    responder->keyDown(key);
}

void UIApplicationRun::forgetTouches()
{
    wheelPinch_.forget();
    touchTracker_.forgetTouches();
}

void UIApplicationRun::quitRequested()
{
    NSRunLoop::mainRunLoop()->stop();
}

void UIApplicationRun::hostFailed(const std::string& reason)
{
    if (!hostFailed_)
        foundation::reportError(reason);
    hostFailed_ = true;
    NSRunLoop::mainRunLoop()->stop();
}

bool UIApplicationRun::awaitingWork() const
{
    return NSRunLoop::mainRunLoop()->awaitedWork() > 0;
}

void UIApplicationRun::filesDropped(const std::vector<std::string>& paths)
{
    UIImagePickerController::addDroppedPhotos(paths);
}
