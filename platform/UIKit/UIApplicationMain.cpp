#include "UIKit/UIApplicationMain.h"

#include "Foundation/InitFailure.h"
#include "Foundation/NSBundle.h"
#include "Foundation/NSRunLoop.h"
#include "Foundation/Report.h"
#include "Foundation/StagedFile.h"
#include "OpenGLES/EAGL.h"
#include "Photos/LibraryFolderCheck.h"
#include "UIKit/LaunchOptions.h"
#include "UIKit/ProcessSetup.h"
#include "UIKit/TouchScript.h"
#include "UIKit/TouchScriptPlayer.h"
#include "UIKit/UIApplicationRun.h"
#include "UIKit/UIImagePickerController.h"
#include "UIKit/UINib.h"
#include "UIKit/UIScreen.h"
#include "backend/WindowModule.h"
#include "backend/headless/HeadlessBackend.h"
#include "recording/ScreenRecording.h"

#include <cstdio>
#include <memory>
#include <vector>

namespace {

// Status for a command line that does not parse or a script that cannot be read; other failures
// before or during the run give 1.
constexpr int exitUsage = 2;
constexpr int exitFailure = 1;

// The window, or for a headless run the headless backend, also in `headless`.
std::unique_ptr<backend::Backend> openBackend(const LaunchOptions& options, backend::HeadlessBackend*& headless,
                                              std::string& failure)
{
    if (options.headless) {
        auto opened = std::make_unique<backend::HeadlessBackend>();
        headless = opened.get();
        return opened;
    }
    const CGRect screen = UIScreen::mainScreen()->bounds();
    return backend::openWindow(NSBundle::mainBundle()->bundlePath(),
                               {"Pelorin", static_cast<int>(screen.size.width), static_cast<int>(screen.size.height),
                                options.windowScale, foundation::reportError},
                               failure);
}

// The recordings that a script will start, checked before the run so that a
// path that cannot be written is refused before anything has been played.
bool scriptRecordingsCanBeWritten(const TouchScript& script)
{
    for (const ScriptEvent& event : script.events) {
        std::string failure;
        if (event.kind == ScriptEvent::Kind::recordStart &&
            !recording::ScreenRecording::canRecordTo(event.path, failure)) {
            recording::reportRecordingFailure(event.path, failure);
            return false;
        }
    }
    return true;
}

// Everything the run made goes, in an order that lets nothing fire into
// objects that are going: first the timers, then the objects of the interface.
void tearDown(std::vector<Ref<NSObject>>& interfaceObjects)
{
    NSRunLoop::mainRunLoop()->invalidateAll();
    // The application holds the delegate as a plain pointer and the interface objects keep it
    // alive, so the pointer is cleared before they are released.
    UIApplication::sharedApplication()->setDelegate(nullptr);
    interfaceObjects.clear();
    EAGLContext::setCurrentContext(nullptr);
}

}

int UIApplicationMain(int argc, char* argv[], NSString* principalClassName, NSString* delegateClassName)
{
    prepareProcess();
    std::string failure;
    const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + (argc > 0 ? argc : 0));
    const std::optional<LaunchOptions> options = LaunchOptions::parse(arguments, failure);
    if (!options) {
        foundation::reportError(failure);
        foundation::reportError(LaunchOptions::usage());
        return exitUsage;
    }
    if (options->showHelp || options->showVersion) {
        const std::string text = options->showHelp ? LaunchOptions::help() : LaunchOptions::version() + "\n";
        return std::fputs(text.c_str(), stdout) >= 0 && std::fflush(stdout) == 0 ? 0 : exitFailure;
    }
    if (principalClassName && !principalClassName->isEqualToString(NSString::literal("UIApplication"))) {
        foundation::reportError("no application class " + principalClassName->UTF8String());
        return exitFailure;
    }
    if (delegateClassName) {
        foundation::reportError("the delegate comes from the interface description, not from a class name");
        return exitFailure;
    }

    if (!options->photosFolder.empty()) {
        if (const std::optional<std::string> refusal = refusalOfLibraryFolder(options->photosFolder)) {
            foundation::reportError("--photos: " + *refusal);
            return exitUsage;
        }
    }
    UIImagePickerController::setLibraryFolder(options->photosFolder);
    UIImagePickerController::setWatchesLibrary(!options->headless);
    std::optional<TouchScript> script;
    if (!options->scriptPath.empty()) {
        script = TouchScript::read(options->scriptPath, failure, UIImagePickerController::libraryFolder());
        if (!script) {
            foundation::reportError(failure);
            return exitUsage;
        }
        if (!scriptRecordingsCanBeWritten(*script))
            return exitFailure;
    }
    if (!options->recordPath.empty() && !recording::ScreenRecording::canRecordTo(options->recordPath, failure)) {
        recording::reportRecordingFailure(options->recordPath, failure);
        return exitFailure;
    }
    // The same for the capture at the end: a folder that is missing or cannot
    // be written is known now, not after the run (the file staged to find out
    // goes again at once).
    if (!options->capturePath.empty() && !StagedFile::create(options->capturePath, failure)) {
        foundation::reportWriteFailure(options->capturePath, failure);
        return exitFailure;
    }

    backend::HeadlessBackend* headless = nullptr;
    std::unique_ptr<backend::Backend> host = openBackend(*options, headless, failure);
    if (!host) {
        foundation::reportError(failure);
        return exitFailure;
    }
    backend::BackendScope hostInUse(*host);
    const backend::Nanoseconds launched = host->clock().now();

    UIApplication* application = UIApplication::sharedApplication();
    UIApplicationRun run(application, *host);
    run.setCapturesWindowPixels(options->captureAtScale && !options->headless);
    std::optional<TouchScriptPlayer> player;
    if (script) {
        player.emplace(std::move(*script), run);
        headless->play(player->timeline());
    }
    if (!options->recordPath.empty() && !run.startRecording(options->recordPath, failure)) {
        recording::reportRecordingFailure(options->recordPath, failure);
        return exitFailure;
    }

    const std::string interfacePath = NSBundle::mainBundle()->pathForResource("MainWindow", "json");
    std::vector<Ref<NSObject>> interfaceObjects;
    if (!UINib::instantiate(interfacePath, application, interfaceObjects, failure)) {
        // An object that gave no object for a reason of its own (no OpenGL
        // ES, say) is not the description's fault: its reason is the line.
        const std::string reason = foundation::takeInitFailure();
        foundation::reportError(reason.empty() ? interfacePath + ": " + failure : reason);
        tearDown(interfaceObjects);
        return exitFailure;
    }
    if (!application->delegate()) {
        foundation::reportError(interfacePath + ": no object is connected to the application's delegate outlet");
        tearDown(interfaceObjects);
        return exitFailure;
    }

    application->delegate()->applicationDidFinishLaunching(application);

    NSRunLoop* runLoop = NSRunLoop::mainRunLoop();
    runLoop->addObserver([&run] { run.displayPass(); });
    if (options->runFor)
        runLoop->runUntil(launched + backend::toNanoseconds(*options->runFor));
    else
        runLoop->run();
    run.forgetTouches();

    // The script's recording first, then the run's, each said on its line.
    const bool scriptRecorded = !player || player->finish();
    const bool recorded = run.finishRunRecording() && scriptRecorded;
    int status = run.failed() || (player && player->failed()) || !recorded ? exitFailure : 0;
    if (!options->capturePath.empty() && !run.capture(options->capturePath, failure)) {
        foundation::reportWriteFailure(options->capturePath, failure);
        status = exitFailure;
    }
    tearDown(interfaceObjects);
    return status;
}
