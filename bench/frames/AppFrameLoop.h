#pragma once
// The cube's frame as the application makes it: an EGLView built by the
// interface loader in a window with the photo button, on the headless backend,
// its virtual clock moved one timer interval a frame.

#include "EGLView.h"
#include "UIKit/UIApplicationRun.h"
#include "backend/headless/HeadlessBackend.h"

#include <vector>

namespace bench {

class AppFrameLoop {
public:
    // Throws std::runtime_error when the interface cannot be built.
    AppFrameLoop();
    ~AppFrameLoop();
    AppFrameLoop(const AppFrameLoop&) = delete;
    AppFrameLoop& operator=(const AppFrameLoop&) = delete;

    // What the view's update timer does: EGLView::updateView, which draws and
    // presents the renderbuffer into the layer.
    void frame();
    // The same, then the run loop's display pass as a headless run makes it:
    // layout only, since nothing looks at the screen.
    void headlessFrame();
    // The same, with the display pass as a window gets it: layout, drawing,
    // and the composition of the layer tree handed to the backend.
    void shownFrame();

    const CGImage& presented() const { return *view_->layer()->contents(); }
    EGLView& view() { return *view_; }
    std::uint64_t screensComposed() const { return backend_.framesPresented(); }

private:
    backend::HeadlessBackend backend_;
    backend::BackendScope scope_;
    UIApplicationRun run_;
    std::vector<Ref<NSObject>> objects_;
    EGLView* view_ = nullptr;
    backend::Nanoseconds frameInterval_;
};

}
