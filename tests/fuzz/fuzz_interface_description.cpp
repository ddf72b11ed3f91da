// The interface loader on any text, with classes that stand in for the
// application's: the same names, outlets and action, and a delegate that
// launches as the application's does, but no OpenGL ES. Whatever the loader
// builds is then launched and laid out; a refusal is one line.

#include "UIKit/IBClass.h"
#include "UIKit/UIApplication.h"
#include "UIKit/UIButton.h"
#include "UIKit/UINib.h"
#include "UIKit/UIViewController.h"
#include "UIKit/UIWindow.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Adds nothing to UIView, so a description that names this class builds a plain view which can
// still be connected to the controller's typed outlet.
class CubeView : public UIView {
    static const IBClass& interfaceBuilder;
};
// The definition runs during static initialisation, before the fuzzer's first call. Descriptions
// use the quoted name, not the C++ one.
const IBClass& CubeView::interfaceBuilder = IBClass::define<CubeView>("EGLView", "UIView");

class Controller : public UIViewController {
public:
    void showImagePicker() {}
    Ref<CubeView> eglView;
    Ref<UIButton> button;
    static const IBClass& interfaceBuilder;
};
const IBClass& Controller::interfaceBuilder = IBClass::define<Controller>("PelorinViewController", "UIViewController")
                                                  .requiredOutlet("eglView", &Controller::eglView)
                                                  .outlet("button", &Controller::button)
                                                  .action("showImagePicker", &Controller::showImagePicker);

class Delegate : public NSObject, public UIApplicationDelegate {
public:
    // Uses window and viewController without a null check, so it relies on both being required
    // outlets in the definition below.
    void applicationDidFinishLaunching(UIApplication* application) override
    {
        application->setStatusBarHidden(true, true);
        window->addSubview(viewController->view());
        window->makeKeyAndVisible();
    }
    Ref<UIWindow> window;
    Ref<Controller> viewController;
    static const IBClass& interfaceBuilder;
};
const IBClass& Delegate::interfaceBuilder = IBClass::define<Delegate>("PelorinAppDelegate", "NSObject")
                                                .requiredOutlet("window", &Delegate::window)
                                                .requiredOutlet("viewController", &Delegate::viewController);

void require(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "interface description: %s\n", what);
        std::abort();
    }
}

// What the run does with the views: a layout pass from each top, and a touch.
void exercise(const std::vector<Ref<NSObject>>& objects)
{
    // The list can hold objects that are not views, such as the delegate or a controller; the cast
    // passes over them.
    for (const Ref<NSObject>& object : objects) {
        auto* view = dynamic_cast<UIView*>(object.get());
        if (!view)
            continue;
        // Layout and hit testing start at the root of the tree. Views that share a root lay it out
        // again, once for each of them.
        UIView* top = view;
        while (top->superview())
            top = top->superview();
        top->layoutIfNeeded();
        top->hitTest(CGPointMake(160, 240));
        // Converting from the root's coordinates to the view's own takes in the whole chain of
        // superviews between the two.
        view->convertPointFromView(CGPointMake(1, 1), top);
    }
}

}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    UIApplication* application = UIApplication::sharedApplication();
    // Holds references to what was loaded, so the objects stay alive through the launch and the
    // layout below.
    std::vector<Ref<NSObject>> objects;
    std::string failure;
    if (!UINib::instantiateText(std::string(reinterpret_cast<const char*>(data), size), application, objects,
                                failure)) {
        // A refused text must leave no trace: a message of one line, no objects, and no delegate
        // on the application, which is shared between runs.
        require(!failure.empty(), "a refusal without a message");
        require(failure.find('\n') == std::string::npos, "a refusal of more than one line");
        require(objects.empty(), "a refusal that keeps objects");
        require(!application->delegate(), "a refusal that keeps the delegate");
        return 0;
    }
    // A text can be accepted without connecting a delegate; its views are exercised all the same.
    if (application->delegate())
        application->delegate()->applicationDidFinishLaunching(application);
    exercise(objects);
    // The application outlives this run. A delegate left here would make the next refused input
    // fail the check above, and objects is about to give up its references.
    application->setDelegate(nullptr);
    return 0;
}
