#include "UIKit/UIImagePickerController.h"

#include "Foundation/AvailableMemory.h"
#include "Foundation/NSDictionary.h"
#include "Foundation/NSLog.h"
#include "Foundation/NSRunLoop.h"
#include "Foundation/NSTimer.h"
#include "Foundation/WorkQueue.h"
#include "Sandbox/DecoderPool.h"
#include "Photos/LibraryWatcher.h"
#include "Photos/PhotoLibrary.h"
#include "Photos/ThumbnailLoader.h"
#include "UIKit/ImagePicker/AlbumTableView.h"
#include "UIKit/ImagePicker/PhotoGridView.h"
#include "UIKit/ImagePicker/PickMemory.h"
#include "UIKit/ImagePicker/PickerBar.h"
#include "UIKit/UIImage.h"
#include "UIKit/UIScreen.h"
#include "backend/Report.h"

#include <sys/stat.h>

#include <algorithm>
#include <limits>
#include <utility>
#include <optional>

namespace {

constexpr const char* albumsTitle = "Photo Albums";

std::string& configuredLibraryFolder()
{
    static std::string folder;
    return folder;
}

std::string& memoryInfoRoot()
{
    static std::string root;
    return root;
}

// A spinner shows on the photo being opened once it has taken this long.
constexpr double spinnerDelay = 0.15;
constexpr double spinnerStepInterval = 1.0 / 12;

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

std::vector<std::string>& droppedPhotos()
{
    static std::vector<std::string> dropped;
    return dropped;
}

struct LibraryWatching {
    bool on = false;
    photos::LibraryWatcher::Options options;
};

LibraryWatching& watchingLibrary()
{
    static LibraryWatching watching;
    return watching;
}

}

void UIImagePickerControllerDelegate::imagePickerControllerDidCancel(UIImagePickerController* picker)
{
    picker->dismissModalViewControllerAnimated(true);
}

// What the workers hand back, and what the picker's views report, goes to the
// picker through this, which the picker clears when it goes: a touch keeps
// the view it came down in, so a view can outlive the picker.
struct PickerHandle {
    UIImagePickerController* picker;
};

namespace {

// A view's tap handler: the operation on the picker, or nothing once it has gone.
std::function<void(std::size_t)> tapHandler(std::shared_ptr<PickerHandle> handle,
                                            void (UIImagePickerController::*operation)(std::size_t))
{
    return [handle = std::move(handle), operation](std::size_t index) {
        if (UIImagePickerController* picker = handle->picker)
            (picker->*operation)(index);
    };
}

}

// What the picker shows, and the work behind it. The views share the library
// and hold the loader weakly. The workers go last: the loader drops what they
// still hand back.
struct UIImagePickerController::Screen {
    WorkQueue workers;
    std::shared_ptr<PickerHandle> handle;
    std::size_t awaited = 0;   // the library being read, a photo being opened
    std::shared_ptr<photos::ThumbnailLoader> loader;
    std::shared_ptr<const photos::Library> library;
    std::shared_ptr<const photos::Library> arrived;   // come while a finger was down, shown when it lifts
    std::shared_ptr<photos::LeftOutLog> leftOut = std::make_shared<photos::LeftOutLog>();
    std::shared_ptr<photos::LibraryWatcher> watcher;
    bool watchFailed = false;   // then the library is read again at every showing
    std::size_t droppedRead = 0;   // how many dropped photos the library holds
    bool readingLibrary = false;
    bool takingKeys = false;   // on screen, between its appearing and its leaving
    bool readAgain = false;   // changed while it was being read
    std::optional<std::size_t> album;   // the album shown, or none for the list
    std::optional<photos::Photo> picking;   // the photo being opened
    std::uint64_t picks = 0;   // counts the openings, so that one dropped by Cancel is told from the next
    Ref<NSTimer> spinnerTimer;   // until the spinner shows, then turning it
    // A scripted pick of the photo at that path, told if the photo turns out broken.
    std::string scriptedPick;
    std::function<void(const std::string&)> scriptedPickFailed;
    Ref<PickerBar> bar;
    Ref<AlbumTableView> albums;
    Ref<PhotoGridView> grid;
};

void UIImagePickerController::setLibraryFolder(const std::string& folder)
{
    configuredLibraryFolder() = folder;
    droppedPhotos().clear();
}

void UIImagePickerController::setWatchesLibrary(bool watching, photos::LibraryWatcher::Options options)
{
    watchingLibrary() = {watching, std::move(options)};
}

void UIImagePickerController::setMemoryInfoRoot(const std::string& root)
{
    memoryInfoRoot() = root;
}

void UIImagePickerController::addDroppedPhotos(const std::vector<std::string>& paths)
{
    droppedPhotos().insert(droppedPhotos().end(), paths.begin(), paths.end());
}

std::string UIImagePickerController::libraryFolder()
{
    return photos::libraryFolder(configuredLibraryFolder());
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
    screen_->handle->picker = nullptr;
    // The bar's buttons may outlive the picker too (a finger on one).
    screen_->bar->cancelButton()->removeTarget(this);
    if (PickerBarButton* back = screen_->bar->backButton())
        back->removeTarget(this);
    for (; screen_->awaited > 0; --screen_->awaited)
        NSRunLoop::mainRunLoop()->endAwaitedWork();
    if (screen_->spinnerTimer)
        screen_->spinnerTimer->invalidate();
    screen_->loader.reset();
}

void UIImagePickerController::submitAwaited(std::function<std::function<void(UIImagePickerController*)>()> job,
                                            std::int64_t priority, Delivery delivery)
{
    ++screen_->awaited;
    NSRunLoop::mainRunLoop()->beginAwaitedWork();
    screen_->workers.submit(
        [handle = screen_->handle, job = std::move(job), delivery]() mutable {
            std::function<void(UIImagePickerController*)> result = job();
            std::function<void()> deliver = [handle = std::move(handle), result = std::move(result)] {
                if (UIImagePickerController* picker = handle->picker) {
                    --picker->screen_->awaited;
                    NSRunLoop::mainRunLoop()->endAwaitedWork();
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
    auto screen = std::make_unique<Screen>();
    screen->handle = std::make_shared<PickerHandle>(PickerHandle{this});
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
    root->addSubview(screen->albums);
    root->addSubview(screen->grid);
    root->addSubview(screen->bar);
    screen->bar->cancelButton()->addTarget(this, SEL(&UIImagePickerController::cancelTapped),
                                           UIControlEventTouchUpInside);
    screen->albums->setTapHandler(tapHandler(screen->handle, &UIImagePickerController::showAlbum));
    screen->grid->setTapHandler(tapHandler(screen->handle, &UIImagePickerController::photoTapped));
    const auto lifted = [handle = screen->handle] {
        if (UIImagePickerController* picker = handle->picker)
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
    if (!screen_)
        return;
    // Read once and kept current by watching it; read again at each showing
    // only when it cannot be watched, or photos were dropped in.
    if (!screen_->library || screen_->watchFailed || screen_->droppedRead != droppedPhotos().size())
        readLibrary();
}

void UIImagePickerController::readLibrary()
{
    Screen& screen = *screen_;
    if (screen.readingLibrary) {
        screen.readAgain = true;
        return;
    }
    screen.readingLibrary = true;
    screen.droppedRead = droppedPhotos().size();
    if (watchingLibrary().on && !screen.watcher && !screen.watchFailed)
        screen.watcher = std::make_shared<photos::LibraryWatcher>(
            [handle = screen.handle] {
                NSRunLoop::mainRunLoop()->performBlock([handle] {
                    if (UIImagePickerController* picker = handle->picker)
                        picker->readLibrary();
                });
            },
            watchingLibrary().options);
    // Off the main thread, and the screen waits for it.
    // The queue outlives every job it runs.
    submitAwaited([folder = libraryFolder(), dropped = droppedPhotos(), leftOut = screen.leftOut,
                   watcher = screen.watcher, workers = &screen.workers] {
        std::function<void(const std::string&)> watch;
        if (watcher)
            watch = [&watcher](const std::string& folder) { watcher->watch(folder); };
        auto library = std::make_shared<const photos::Library>(
            photos::readLibrary(folder, dropped, *leftOut, watch, workers));
        const bool watched = watcher && !watcher->failed();
        if (watched)
            watcher->keepOnly(library->folders);
        return [library, watched](UIImagePickerController* picker) { picker->libraryArrived(library, watched); };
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
    screen.readingLibrary = false;
    if (!watched && screen.watcher) {
        screen.watcher.reset();
        screen.watchFailed = true;
    }
    // What a finger is on does not move under it.
    if (screen.albums->isTouched() || screen.grid->isTouched())
        screen.arrived = std::move(library);
    else
        showLibrary(std::move(library));
    if (std::exchange(screen.readAgain, false))
        readLibrary();
}

void UIImagePickerController::fingerLifted()
{
    Screen& screen = *screen_;
    if (screen.arrived && !screen.albums->isTouched() && !screen.grid->isTouched())
        showLibrary(std::move(screen.arrived));
}

void UIImagePickerController::showLibrary(std::shared_ptr<const photos::Library> library)
{
    Screen& screen = *screen_;
    const bool first = !screen.library;
    const std::optional<std::string> shownFolder =
        screen.album ? std::optional<std::string>(screen.grid->album() ? screen.grid->album()->folder : "") : std::nullopt;
    screen.library = std::move(library);
    if (first)
        screen.albums->show(screen.library, screen.loader);
    else
        screen.albums->update(screen.library);
    const std::vector<photos::Album>& albums = screen.library->albums;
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
    screen.grid->update(std::shared_ptr<const photos::Album>(screen.library, &*still));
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
    if (!screen.library)
        return;
    std::shared_ptr<const photos::Album> shown;
    if (album < screen.library->albums.size()) {
        // Aliasing the library keeps it alive as long as the grid shows its album.
        shown = std::shared_ptr<const photos::Album>(screen.library, &screen.library->albums[album]);
    } else if (album == 0) {
        // A library without photos: the folder's own album, empty.
        shown = std::make_shared<const photos::Album>(
            photos::Album{photos::albumName(screen.library->folder), screen.library->folder, {}});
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
    if (screen.library->albums.size() > 1)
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
    // The photo being opened is dropped: what its worker hands back is not used.
    if (screen_ && screen_->picking) {
        screen_->picking.reset();
        screen_->scriptedPick.clear();
        screen_->scriptedPickFailed = nullptr;
        stopOpening();
    }
    if (delegate_)
        delegate_->imagePickerControllerDidCancel(this);
    else
        dismissModalViewControllerAnimated(true);
}

void UIImagePickerController::photoTapped(std::size_t index)
{
    Screen& screen = *screen_;
    if (screen.picking || !screen.album)
        return;
    if (*screen.album >= screen.library->albums.size())
        return;
    const photos::Album& album = screen.library->albums[*screen.album];
    // A photo known to be broken said so once; a tap on its crossed-out square does nothing.
    if (index >= album.photos.size() || screen.loader->broken(album.photos[index]))
        return;
    // Opened off the main thread (its header read, the memory it needs
    // checked, the photo decoded and drawn for its texture), the main thread
    // then only hands it on; taps wait until then.
    screen.picking = album.photos[index];
    const std::uint64_t pick = ++screen.picks;
    showOpening(screen.picking->path);
    submitAwaited(
        [path = screen.picking->path, root = memoryInfoRoot(), largest = picker::largestTextureSide(), pick] {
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

// The square darkened at once, the spinner on it a moment later.
void UIImagePickerController::showOpening(const std::string& path)
{
    screen_->grid->setOpening(path);
    screen_->spinnerTimer = Ref<NSTimer>(NSTimer::scheduledTimerWithTimeInterval(
        spinnerDelay, false, [handle = screen_->handle](NSTimer*) {
            UIImagePickerController* picker = handle->picker;
            if (!picker)
                return;
            picker->screen_->spinnerTimer = Ref<NSTimer>(NSTimer::scheduledTimerWithTimeInterval(
                spinnerStepInterval, true, [handle](NSTimer*) {
                    if (UIImagePickerController* turning = handle->picker)
                        turning->turnSpinner();
                }));
            picker->turnSpinner();
        }));
}

void UIImagePickerController::turnSpinner()
{
    PhotoGridView& grid = *screen_->grid;
    grid.setOpening(grid.opening(), grid.spinnerStep() ? *grid.spinnerStep() + 1 : 0);
}

void UIImagePickerController::stopOpening()
{
    if (screen_->spinnerTimer)
        screen_->spinnerTimer->invalidate();
    screen_->spinnerTimer.reset();
    screen_->grid->setOpening(std::nullopt);
}

void UIImagePickerController::photoOpened(std::uint64_t pick, Ref<UIImage> image, const std::string& failure,
                                          const std::string& refusal)
{
    // What the user did while the photo opened is handled before it is
    // handed on: a Cancel among it drops the photo.
    Ref<UIImagePickerController> keep(this);
    NSRunLoop::mainRunLoop()->handArrivedInput();
    Screen& screen = *screen_;
    if (!screen.picking || pick != screen.picks)
        return;   // dropped by Cancel
    stopOpening();
    const photos::Photo photo = std::move(*screen.picking);
    screen.picking.reset();
    std::function<void(const std::string&)> scriptedPickFailed = std::move(screen.scriptedPickFailed);
    const bool scripted = std::exchange(screen.scriptedPick, {}) == photo.path;
    if (!refusal.empty()) {
        // Not broken: the picker stays as it is, and the photo may be picked again.
        NSLog("%s: %s", backend::escaped(photo.path).c_str(), refusal.c_str());
        if (scripted && scriptedPickFailed)
            scriptedPickFailed(photo.path + ": " + refusal);
        return;
    }
    if (!image) {
        // The image said why in the log; the picker stays, the photo crossed out.
        screen.loader->setBroken(photo, failure);
        screen.grid->setNeedsDisplay();
        screen.albums->setNeedsDisplay();
        if (scripted && scriptedPickFailed)
            scriptedPickFailed(photo.path + ": " + screen.loader->whyBroken(photo));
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
    return screen_ && screen_->library;
}

bool UIImagePickerController::showsAlbums() const
{
    return screen_ && !screen_->album;
}

bool UIImagePickerController::isPicking() const
{
    return screen_ && screen_->picking;
}

std::optional<CGPoint> UIImagePickerController::pointToPick(const std::string& path, std::string& failure,
                                                            std::function<void(const std::string&)> ifBroken)
{
    if (!screen_ || !screen_->library) {
        failure = "the picker has not read the photo library";
        return std::nullopt;
    }
    std::size_t album = 0;
    std::size_t photo = 0;
    if (!screen_->library->find(photos::absolutePath(path), album, photo)) {
        failure = path + " is not a photo the picker shows";
        return std::nullopt;
    }
    const photos::Photo& found = screen_->library->albums[album].photos[photo];
    if (const std::string why = screen_->loader->whyBroken(found); !why.empty()) {
        failure = found.path + ": " + why;
        return std::nullopt;
    }
    screen_->scriptedPick = found.path;
    screen_->scriptedPickFailed = std::move(ifBroken);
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
