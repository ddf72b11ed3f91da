// Frames in the desktop window: the program's interface (MainWindow.json)
// on the SDL window module, its run loop run for real time, every screen
// composed and shown. Counts the screens the window shows each second and
// the CPU the process takes (all threads, llvmpipe's too). Needs a display:
//   xvfb-run -a -s "-screen 0 1280x1024x24" bench_window [--seconds 10] [--scale 1]
// (--scale: window pixels a point, fractions too; see bench_bare_window for
// its floor at the same pixels.)

#include "CPUTime.h"
#include "CommandLine.h"

#include "Foundation/NSRunLoop.h"
#include "OpenGLES/EAGL.h"
#include "UIKit/UIApplicationRun.h"
#include "UIKit/UINib.h"
#include "backend/WindowModule.h"


#include <cstdio>
#include <exception>
#include <stdexcept>

namespace {

constexpr double goalFramesPerSecond = 59.0;   // 60 held, but for a frame lost at the edges
constexpr double goalCores = 1.0;

// The window, with the screens it is given counted.
class CountingHost final : public backend::Backend {
public:
    explicit CountingHost(backend::Backend& window) : window_(window) {}
    backend::Clock& clock() override { return window_.clock(); }
    void setEventHandler(backend::EventHandler* handler) override { window_.setEventHandler(handler); }
    void waitForEvents(std::optional<backend::Nanoseconds> deadline) override { window_.waitForEvents(deadline); }
    bool wantsEveryScreen() const override { return window_.wantsEveryScreen(); }
    double screenScale() const override { return window_.screenScale(); }
    void present(const backend::ScreenImage& screen) override
    {
        ++presented;
        window_.present(screen);
    }
    long presented = 0;

private:
    backend::Backend& window_;
};

}

int main(int argc, char* argv[])
{
    try {
        const bench::CommandLine options(argc, argv, {"seconds", "scale"});
        const double seconds = options.number("seconds", 10);
        std::string failure;
        std::unique_ptr<backend::Backend> window = backend::openWindow(
            PELORIN_WINDOW_FOLDER, {"Pelorin", 320, 480, options.number("scale", 1)}, failure);
        if (!window)
            throw std::runtime_error(failure);
        CountingHost host(*window);
        backend::BackendScope hostInUse(host);
        UIApplication* application = UIApplication::sharedApplication();
        UIApplicationRun run(application, host);
        std::vector<Ref<NSObject>> objects;
        if (!UINib::instantiate(PELORIN_INTERFACE, application, objects, failure) || !application->delegate())
            throw std::runtime_error("cannot build the interface: " + failure);
        application->delegate()->applicationDidFinishLaunching(application);
        NSRunLoop* runLoop = NSRunLoop::mainRunLoop();
        runLoop->addObserver([&run] { run.displayPass(); });

        runLoop->runFor(1.0);   // the window up, the first frames past
        const long presentedBefore = host.presented;
        const double cpuBefore = bench::processCPUSeconds();
        const backend::Nanoseconds start = host.clock().now();
        runLoop->runFor(seconds);
        const double wall = static_cast<double>(host.clock().now() - start) / 1e9;
        const double framesPerSecond = static_cast<double>(host.presented - presentedBefore) / wall;
        const double cores = (bench::processCPUSeconds() - cpuBefore) / wall;

        // As at the end of a run: the timers, the delegate, the interface, the context.
        run.forgetTouches();
        runLoop->invalidateAll();
        application->setDelegate(nullptr);
        objects.clear();
        EAGLContext::setCurrentContext(nullptr);

        const double scale = host.screenScale();
        std::printf("frames in the window at scale %g (%.0f x %.0f pixels), %.1f s: %.1f screens shown a second "
                    "(goal: at least %.0f) %s; %.3f cores of CPU (goal: at most %.1f) %s\n",
                    scale, 320 * scale, 480 * scale, wall, framesPerSecond, goalFramesPerSecond,
                    framesPerSecond >= goalFramesPerSecond ? "met" : "NOT met", cores, goalCores,
                    cores <= goalCores ? "met" : "NOT met");
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "bench_window: %s\n", failure.what());
        return 1;
    }
    return 0;
}
