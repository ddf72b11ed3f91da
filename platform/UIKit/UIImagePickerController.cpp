#include "UIKit/UIImagePickerController.h"

#include "Foundation/AvailableMemory.h"
#include "Foundation/AwaitedWork.h"
#include "Foundation/MainThreadHandle.h"
#include "Foundation/NSDictionary.h"
#include "Foundation/NSLog.h"
#include "Foundation/NSRunLoop.h"
#include "Foundation/WorkQueue.h"
#include "Sandbox/DecoderPool.h"
#include "Photos/LibraryWatcher.h"
#include "Photos/PhotoLibrary.h"
#include "Photos/ThumbnailLoader.h"
#include "UIKit/ImagePicker/AlbumTableView.h"
#include "UIKit/ImagePicker/PhotoGridView.h"
#include "UIKit/ImagePicker/PickMemory.h"
#include "UIKit/ImagePicker/PickSession.h"
#include "UIKit/ImagePicker/PickerBar.h"
#include "UIKit/ImagePicker/PickerLibrary.h"
#include "UIKit/ImagePicker/PickerSettings.h"
#include "UIKit/UIImage.h"
#include "UIKit/UIScreen.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <unordered_map>
#include <utility>

namespace {

constexpr const char* albumsTitle = "Photo Albums";

// Why the photo at the path cannot be opened in the memory there is, or
// none. A photo whose header cannot be read is left to the opening to say so.
std::string memoryRefusal(const std::string& path, const std::string& root, std::size_t largestTextureSide)
{
    std::string failure;
    Ref<CGImageSource> source = CGImageSourceCreateWithFile(path, &failure);
    imageio::Properties properties;
    struct stat status {};
    if (!source || !source->properties(properties, failure) || ::stat(path.c_str(), &status) != 0)
        return {};
    const std::optional<std::uint64_t> available = memory::available(root);
    if (!available)
        return {};
    const picker::PickMemory needed =
        picker::pickMemory(properties, static_cast<std::uint64_t>(status.st_size), largestTextureSide);
    return picker::refusalFor(properties, needed, *available).value_or(std::string());
}

using PickerHandle = MainThreadHandle<UIImagePickerController>;

// A view's tap handler: the operation on the picker, or nothing once it has gone.
std::function<void(std::size_t)> tapHandler(PickerHandle handle, void (UIImagePickerController::*operation)(std::size_t))
{
    return [handle = std::move(handle), operation](std::size_t index) {
        if (UIImagePickerController* picker = handle.get())
            (picker->*operation)(index);
    };
}

}

void UIImagePickerControllerDelegate::imagePickerControllerDidCancel(UIImagePickerController* picker)
{
    picker->dismissModalViewControllerAnimated(true);
}

// What the picker shows, and the work behind it. What the workers hand back,
// and what the picker's views report, reaches the picker through the handle,
// which the picker clears when it goes: a touch keeps the view it came down
// in, so a view can outlive the picker. The views share the library and hold
// the loader weakly. The workers go last: the loader drops what they still
// hand back.
struct UIImagePickerController::Screen {
    WorkQueue workers;
    PickerHandle handle;
    std::unordered_map<std::uint64_t, AwaitedWork> awaited;   // the jobs handed to the workers, by number
    std::uint64_t jobs = 0;
    std::shared_ptr<photos::ThumbnailLoader> loader;
    PickerLibrary library;
    bool takingKeys = false;   // on screen, between its appearing and its leaving
    std::optional<std::size_t> album;   // the album shown, or none for the list
    Ref<PickerBar> bar;
    Ref<AlbumTableView> albums;
    Ref<PhotoGridView> grid;
    std::unique_ptr<PickSession> pick;

    explicit Screen(UIImagePickerController* picker) : handle(picker) {}
};

void UIImagePickerController::setLibraryFolder(const std::string& folder)
{
    PickerSettings::shared().libraryFolder = folder;
    PickerSettings::shared().droppedPhotos.clear();
}

void UIImagePickerController::setWatchesLibrary(bool watching, photos::LibraryWatcher::Options options)
{
    PickerSettings::shared().watchesLibrary = watching;
    PickerSettings::shared().watchOptions = std::move(options);
}

void UIImagePickerController::setMemoryInfoRoot(const std::string& root)
{
    PickerSettings::shared().memoryInfoRoot = root;
}

void UIImagePickerController::addDroppedPhotos(const std::vector<std::string>& paths)
{
    std::vector<std::string>& dropped = PickerSettings::shared().droppedPhotos;
    dropped.insert(dropped.end(), paths.begin(), paths.end());
}

std::string UIImagePickerController::libraryFolder()
{
    return photos::libraryFolder(PickerSettings::shared().libraryFolder);
}

UIImagePickerController::UIImagePickerController() = default;

bool UIImagePickerController::init()
{
    return UIViewController::initWithNibName(nullptr, nullptr);
}

UIImagePickerController::~UIImagePickerController()
{
    if (!screen_)
        return;
    screen_->handle.clear();
    // The bar's buttons may outlive the picker too (a finger on one).
    screen_->bar->cancelButton()->removeTarget(this);
    if (PickerBarButton* back = screen_->bar->backButton())
        back->removeTarget(this);
    screen_->pick.reset();
    screen_->awaited.clear();
    screen_->loader.reset();
}

void UIImagePickerController::submitAwaited(std::function<std::function<void(UIImagePickerController*)>()> job,
                                            std::int64_t priority, Delivery delivery)
{
    const std::uint64_t number = ++screen_->jobs;
    screen_->awaited.emplace(number, AwaitedWork());
    screen_->workers.submit(
        [handle = screen_->handle, job = std::move(job), delivery, number]() mutable {
            std::function<void(UIImagePickerController*)> result = job();
            std::function<void()> deliver = [handle = std::move(handle), result = std::move(result), number] {
                if (UIImagePickerController* picker = handle.get()) {
                    picker->screen_->awaited.erase(number);
                    result(picker);
                }
            };
            if (delivery == Delivery::afterPresent)
                NSRunLoop::mainRunLoop()->performBlockAfterPresent(std::move(deliver));
            else
                NSRunLoop::mainRunLoop()->performBlock(std::move(deliver));
        },
        priority);
}

void UIImagePickerController::loadView()
{
    const CGRect bounds = UIScreen::mainScreen()->bounds();
    Ref<UIView> root = make<UIView>(&UIView::initWithFrame, bounds);
    auto screen = std::make_unique<Screen>(this);
    screen->loader = std::make_shared<photos::ThumbnailLoader>(
        screen->workers, photos::ThumbnailCache(photos::ThumbnailCache::defaultFolder()));
    // A decoder for each worker, started while the picker slides in.
    sandbox::DecoderPool::shared().prepare(screen->workers.threadCount());
    const CGRect content =
        CGRectMake(0, PickerBar::height, bounds.size.width, bounds.size.height - PickerBar::height);
    screen->bar = make<PickerBar>(&PickerBar::initWithFrame, CGRectMake(0, 0, bounds.size.width, PickerBar::height));
    screen->albums = make<AlbumTableView>(&AlbumTableView::initWithFrame, content);
    screen->grid = make<PhotoGridView>(&PhotoGridView::initWithFrame, content);
    if (!root || !screen->bar || !screen->albums || !screen->grid)
        return;
    screen->pick = std::make_unique<PickSession>(screen->grid);
    root->addSubview(screen->albums);
    root->addSubview(screen->grid);
    root->addSubview(screen->bar);
    screen->bar->cancelButton()->addTarget(this, SEL(&UIImagePickerController::cancelTapped),
                                           UIControlEventTouchUpInside);
    screen->albums->setTapHandler(tapHandler(screen->handle, &UIImagePickerController::showAlbum));
    screen->grid->setTapHandler(tapHandler(screen->handle, &UIImagePickerController::photoTapped));
    const auto lifted = [handle = screen->handle] {
        if (UIImagePickerController* picker = handle.get())
            picker->fingerLifted();
    };
    screen->albums->setLiftHandler(lifted);
    screen->grid->setLiftHandler(lifted);
    screen->loader->setArrivalHandler([this] {
        screen_->albums->setNeedsDisplay();
        screen_->grid->setNeedsDisplay();
    });
    screen_ = std::move(screen);
    setView(root);
    showAlbums();
}

void UIImagePickerController::viewWillAppear(bool animated)
{
    UIViewController::viewWillAppear(animated);
    if (screen_ && screen_->library.wantsReading(PickerSettings::shared().droppedPhotos.size()))
        readLibrary();
}

void UIImagePickerController::readLibrary()
{
    const PickerSettings& settings = PickerSettings::shared();
    PickerLibrary& library = screen_->library;
    if (!library.startReading(settings.droppedPhotos.size()))
        return;
    std::shared_ptr<photos::LibraryWatcher> watcher =
        library.watcher(settings.watchesLibrary, settings.watchOptions, [handle = screen_->handle] {
            NSRunLoop::mainRunLoop()->performBlock([handle] {
                if (UIImagePickerController* picker = handle.get())
                    picker->readLibrary();
            });
        });
    // Off the main thread, and the screen waits for it.
    // The queue outlives every job it runs.
    submitAwaited([folder = libraryFolder(), dropped = settings.droppedPhotos, leftOut = library.leftOut(),
                   watcher = std::move(watcher), workers = &screen_->workers] {
        std::function<void(const std::string&)> watch;
        if (watcher)
            watch = [&watcher](const std::string& folder) { watcher->watch(folder); };
        auto read = std::make_shared<const photos::Library>(
            photos::readLibrary(folder, dropped, *leftOut, watch, workers));
        const bool watched = watcher && !watcher->failed();
        if (watched)
            watcher->keepOnly(read->folders);
        return [read, watched](UIImagePickerController* picker) { picker->libraryArrived(read, watched); };
    });
}

void UIImagePickerController::viewDidAppear(bool animated)
{
    UIViewController::viewDidAppear(animated);
    if (!screen_)
        return;
    screen_->takingKeys = true;
    shownList()->becomeFirstResponder();
}

void UIImagePickerController::viewWillDisappear(bool animated)
{
    UIViewController::viewWillDisappear(animated);
    if (!screen_)
        return;
    screen_->takingKeys = false;
    screen_->albums->resignFirstResponder();
    screen_->grid->resignFirstResponder();
}

PickerScrollView* UIImagePickerController::shownList() const
{
    if (screen_->album)
        return screen_->grid;
    return screen_->albums;
}

void UIImagePickerController::keyDown(const UIKey& key)
{
    if (key.is(UIKeyboardHIDUsageKeyboardEscape))
        cancelTapped();
    else if (key.is(UIKeyboardHIDUsageKeyboardDeleteOrBackspace) ||
             key.is(UIKeyboardHIDUsageKeyboardLeftArrow, UIKeyModifierAlternate)) {
        // Only where the bar has a way back.
        if (screen_ && screen_->bar->backButton())
            backTapped();
    } else
        UIViewController::keyDown(key);
}

std::optional<std::size_t> UIImagePickerController::focusedItem() const
{
    return screen_ ? shownList()->focusedItem() : std::nullopt;
}

void UIImagePickerController::libraryArrived(std::shared_ptr<const photos::Library> library, bool watched)
{
    Screen& screen = *screen_;
    const bool readAgain = screen.library.finishReading(watched);
    if (screen.albums->isTouched() || screen.grid->isTouched())
        screen.library.hold(std::move(library));
    else
        showLibrary(std::move(library));
    if (readAgain)
        readLibrary();
}

void UIImagePickerController::fingerLifted()
{
    Screen& screen = *screen_;
    if (screen.albums->isTouched() || screen.grid->isTouched())
        return;
    if (std::shared_ptr<const photos::Library> held = screen.library.takeHeld())
        showLibrary(std::move(held));
}

// The album whose grid shows: by its folder, so that it is found again in a
// library read anew.
std::optional<std::string> UIImagePickerController::shownAlbumFolder() const
{
    if (!screen_->album)
        return std::nullopt;
    const photos::Album* shown = screen_->grid->album();
    return shown ? shown->folder : std::string();
}

void UIImagePickerController::showLibrary(std::shared_ptr<const photos::Library> library)
{
    Screen& screen = *screen_;
    const bool first = !screen.library.shown();
    const std::optional<std::string> shownFolder = shownAlbumFolder();
    screen.library.setShown(std::move(library));
    const std::shared_ptr<const photos::Library>& shown = screen.library.shown();
    if (first)
        screen.albums->show(shown, screen.loader);
    else
        screen.albums->update(shown);
    const std::vector<photos::Album>& albums = shown->albums;
    if (!first && !shownFolder)
        return;   // the list, as it is now
    const auto still = std::find_if(albums.begin(), albums.end(), [&](const photos::Album& album) {
        return shownFolder && album.folder == *shownFolder;
    });
    if (first || still == albums.end()) {
        // A library of one album opens on it; so does one whose album shown went.
        if (albums.size() <= 1)
            showAlbum(0);
        else
            showAlbums();
        return;
    }
    screen.album = static_cast<std::size_t>(still - albums.begin());
    setBackButton();
    screen.grid->update(std::shared_ptr<const photos::Album>(shown, &*still));
}

void UIImagePickerController::showAlbums()
{
    Screen& screen = *screen_;
    screen.album.reset();
    screen.bar->setTitle(albumsTitle);
    screen.bar->setBackTitle({}, nullptr, {});
    screen.grid->setHidden(true);
    screen.grid->show(nullptr, {});
    screen.albums->setHidden(false);
    screen.albums->setNeedsDisplay();
    if (screen.takingKeys)
        screen.albums->becomeFirstResponder();
}

void UIImagePickerController::showAlbum(std::size_t album)
{
    Screen& screen = *screen_;
    const std::shared_ptr<const photos::Library>& library = screen.library.shown();
    if (!library)
        return;
    std::shared_ptr<const photos::Album> shown;
    if (album < library->albums.size()) {
        // Aliasing the library keeps it alive as long as the grid shows its album.
        shown = std::shared_ptr<const photos::Album>(library, &library->albums[album]);
    } else if (album == 0) {
        // A library without photos: the folder's own album, empty.
        shown = std::make_shared<const photos::Album>(
            photos::Album{photos::albumName(library->folder), library->folder, {}});
    } else {
        return;
    }
    screen.album = album;
    screen.bar->setTitle(shown->name);
    setBackButton();
    screen.albums->setHidden(true);
    screen.grid->show(std::move(shown), screen.loader);
    screen.grid->setHidden(false);
    if (screen.takingKeys)
        screen.grid->becomeFirstResponder();
}

void UIImagePickerController::setBackButton()
{
    Screen& screen = *screen_;
    if (screen.library.shown()->albums.size() > 1)
        screen.bar->setBackTitle(albumsTitle, this, SEL(&UIImagePickerController::backTapped));
    else
        screen.bar->setBackTitle({}, nullptr, {});
}

void UIImagePickerController::backTapped()
{
    showAlbums();
}

void UIImagePickerController::cancelTapped()
{
    if (screen_)
        screen_->pick->drop();
    if (delegate_)
        delegate_->imagePickerControllerDidCancel(this);
    else
        dismissModalViewControllerAnimated(true);
}

void UIImagePickerController::photoTapped(std::size_t index)
{
    Screen& screen = *screen_;
    const std::shared_ptr<const photos::Library>& library = screen.library.shown();
    if (screen.pick->isOpening() || !screen.album || *screen.album >= library->albums.size())
        return;
    const photos::Album& album = library->albums[*screen.album];
    // A photo known to be broken said so once; a tap on its crossed-out square does nothing.
    if (index >= album.photos.size() || screen.loader->broken(album.photos[index]))
        return;
    // Opened off the main thread (its header read, the memory it needs
    // checked, the photo decoded and drawn for its texture), the main thread
    // then only hands it on; taps wait until then.
    const std::string path = album.photos[index].path;
    const std::uint64_t pick = screen.pick->begin(album.photos[index]);
    submitAwaited(
        [path, root = PickerSettings::shared().memoryInfoRoot, largest = picker::largestTextureSide(), pick] {
            // The image goes to the main thread whole: only one thread holds it at a time.
            auto failure = std::make_shared<std::string>();
            auto refusal = std::make_shared<std::string>(memoryRefusal(path, root, largest));
            auto image = std::make_shared<Ref<UIImage>>();
            if (refusal->empty())
                *image = UIImage::imageWithContentsOfFile(path, *failure);
            if (*image)
                picker::drawAheadForTexture((*image)->CGImage(), largest);
            return [pick, image, failure, refusal](UIImagePickerController* picker) {
                picker->photoOpened(pick, std::move(*image), *failure, *refusal);
            };
        },
        std::numeric_limits<std::int64_t>::max(), Delivery::afterPresent);
}

void UIImagePickerController::photoOpened(std::uint64_t pick, Ref<UIImage> image, const std::string& failure,
                                          const std::string& refusal)
{
    // What the user did while the photo opened is handled before it is
    // handed on: a Cancel among it drops the photo.
    Ref<UIImagePickerController> keep(this);
    NSRunLoop::mainRunLoop()->handArrivedInput();
    Screen& screen = *screen_;
    std::optional<PickSession::Finished> finished = screen.pick->finish(pick);
    if (!finished)
        return;   // dropped by Cancel
    const photos::Photo& photo = finished->photo;
    const auto tellScript = [&](const std::string& why) {
        if (finished->ifScriptedPickFails)
            finished->ifScriptedPickFails(photo.path + ": " + why);
    };
    if (!refusal.empty()) {
        // Not broken: the picker stays as it is, and the photo may be picked again.
        logAbout(photo.path, refusal);
        tellScript(refusal);
        return;
    }
    if (!image) {
        // The image said why in the log; the picker stays, the photo crossed out.
        screen.loader->setBroken(photo, failure);
        screen.grid->setNeedsDisplay();
        screen.albums->setNeedsDisplay();
        tellScript(screen.loader->whyBroken(photo));
        return;
    }
    if (delegate_)
        delegate_->imagePickerController(this, image, NSDictionary::dictionary());
    else
        dismissModalViewControllerAnimated(true);
}

std::string UIImagePickerController::title() const
{
    return screen_ ? screen_->bar->title() : std::string();
}

bool UIImagePickerController::hasReadLibrary() const
{
    return screen_ && screen_->library.shown();
}

bool UIImagePickerController::showsAlbums() const
{
    return screen_ && !screen_->album;
}

bool UIImagePickerController::isPicking() const
{
    return screen_ && screen_->pick->isOpening();
}

std::optional<CGPoint> UIImagePickerController::pointToPick(const std::string& path, std::string& failure,
                                                            std::function<void(const std::string&)> ifBroken)
{
    const photos::Library* library = screen_ ? screen_->library.shown().get() : nullptr;
    if (!library) {
        failure = "the picker has not read the photo library";
        return std::nullopt;
    }
    std::size_t album = 0;
    std::size_t photo = 0;
    if (!library->find(photos::absolutePath(path), album, photo)) {
        failure = path + " is not a photo the picker shows";
        return std::nullopt;
    }
    const photos::Photo& found = library->albums[album].photos[photo];
    if (const std::string why = screen_->loader->whyBroken(found); !why.empty()) {
        failure = found.path + ": " + why;
        return std::nullopt;
    }
    screen_->pick->expectScriptedPick(found.path, std::move(ifBroken));
    if (screen_->album != album)
        showAlbum(album);
    PhotoGridView& grid = *screen_->grid;
    const CGPoint inGrid = grid.revealPhoto(photo);
    return CGPointMake(inGrid.x + grid.frame().origin.x + view()->frame().origin.x,
                       inGrid.y + grid.frame().origin.y + view()->frame().origin.y);
}

std::optional<CGPoint> UIImagePickerController::pointToCancel(std::string& failure)
{
    if (!screen_) {
        failure = "the picker is not on screen";
        return std::nullopt;
    }
    const CGRect frame = screen_->bar->cancelButton()->frame();
    return CGPointMake(frame.origin.x + frame.size.width / 2 + view()->frame().origin.x,
                       frame.origin.y + frame.size.height / 2 + view()->frame().origin.y);
}
