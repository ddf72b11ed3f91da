#include "AppFrameLoop.h"

#include "Foundation/NSRunLoop.h"
#include "OpenGLES/EAGL.h"
#include "UIKit/UINib.h"
#include "UIKit/UIWindow.h"

#include <stdexcept>

namespace bench {

namespace {

// The screen of MainWindow.json without the controllers: what is drawn and
// composed every frame is the same.
constexpr const char* interface = R"({
  "objects": [
    { "id": "window", "class": "UIWindow", "initializer": "initWithCoder",
      "frame": [0, 0, 320, 480], "subviews": ["cube view"] },
    { "id": "cube view", "class": "EGLView", "initializer": "initWithCoder",
      "frame": [0, 0, 320, 480], "subviews": ["photo button"] },
    { "id": "photo button", "class": "UIButton", "initializer": "initWithCoder",
      "frame": [110, 423, 100, 37], "title": "Photo" }
  ]
})";

template <class T>
T* findObject(const std::vector<Ref<NSObject>>& objects)
{
    for (const Ref<NSObject>& object : objects)
        if (auto* found = dynamic_cast<T*>(object.get()))
            return found;
    throw std::runtime_error("the interface has no object of the class wanted");
}

}

AppFrameLoop::AppFrameLoop()
    : scope_(backend_), run_(UIApplication::sharedApplication(), backend_),
      frameInterval_(backend::toNanoseconds(1.0 / 60.0))
{
    std::string failure;
    if (!UINib::instantiateText(interface, nullptr, objects_, failure))
        throw std::runtime_error("cannot build the interface: " + failure);
    view_ = findObject<EGLView>(objects_);
    findObject<UIWindow>(objects_)->makeKeyAndVisible();
    // The first turn of the run loop lays the window out and draws the button.
    run_.displayPass();
}

// As at the end of a run: the timers first (the update timer keeps the view),
// then the interface, then the context.
AppFrameLoop::~AppFrameLoop()
{
    NSRunLoop::mainRunLoop()->invalidateAll();
    view_ = nullptr;
    objects_.clear();
    EAGLContext::setCurrentContext(nullptr);
}

void AppFrameLoop::frame()
{
    backend_.virtualClock().advance(frameInterval_);
    view_->updateView();
}

void AppFrameLoop::headlessFrame()
{
    backend_.setWantsEveryScreen(false);
    frame();
    run_.displayPass();
}

void AppFrameLoop::shownFrame()
{
    backend_.setWantsEveryScreen(true);
    frame();
    run_.displayPass();
}

}
