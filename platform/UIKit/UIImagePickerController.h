#pragma once
// The photo picker, and what its delegate may answer.
//
// It shows the photo library: a bar ("Photo Albums", or the album's name,
// with "Cancel" and a way back to the albums), the list of albums, and an
// album's photos as a grid of thumbnails. Tapping a photo opens it, off the
// main thread, and hands it to the delegate. A photo found broken (its
// thumbnail or its opening failed, each said once in the log) is crossed out,
// and a tap on it does nothing.
//
// On screen, it takes the keyboard: Escape cancels; Backspace or Alt+Left goes
// back to the albums; the arrow keys, Return and the scrolling keys work the
// list or the grid shown (see PickerScrollView).

#include "Photos/LibraryWatcher.h"
#include "UIKit/UIViewController.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>


namespace photos {
struct Library;
}

class NSDictionary;
class PickerScrollView;
class UIImage;
class UIImagePickerController;

enum UIImagePickerControllerSourceType {
    UIImagePickerControllerSourceTypePhotoLibrary = 0,
    UIImagePickerControllerSourceTypeCamera = 1,
    UIImagePickerControllerSourceTypeSavedPhotosAlbum = 2,
};

class UINavigationControllerDelegate {
protected:
    ~UINavigationControllerDelegate() = default;
};

// Each operation is optional: the default does what the picker does for a
// delegate without it. Without imagePickerControllerDidCancel the picker
// closes itself.
class UIImagePickerControllerDelegate {
public:
    virtual void imagePickerController(UIImagePickerController*, UIImage*, NSDictionary*) {}
    virtual void imagePickerControllerDidCancel(UIImagePickerController* picker);

protected:
    ~UIImagePickerControllerDelegate() = default;
};

class UIImagePickerController : public UIViewController {
public:
    UIImagePickerController();   // with its screen out of line
    bool init();

    UIImagePickerControllerDelegate* delegate() const { return delegate_; }
    void setDelegate(UIImagePickerControllerDelegate* delegate) { delegate_ = delegate; }
    UIImagePickerControllerSourceType sourceType() const { return sourceType_; }
    void setSourceType(UIImagePickerControllerSourceType type) { sourceType_ = type; }

    void loadView() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void keyDown(const UIKey& key) override;

    // Platform: the library folder every picker shows, set at launch; empty
    // for the user's pictures folder.
    static void setLibraryFolder(const std::string& folder);
    static std::string libraryFolder();
    // Platform: whether pickers watch the library for changes while they
    // run (set at launch: in a window, yes; headless, for reproducible runs,
    // no). A picker that does not watch reads the library at its first showing.
    // The options are for tests (a stand-in for the kernel's watches).
    static void setWatchesLibrary(bool watching, photos::LibraryWatcher::Options options = {});
    // Platform: photos the user dropped onto the window join the library for
    // the rest of the run, first in its first album; a picker on screen shows
    // them at its next showing.
    static void addDroppedPhotos(const std::vector<std::string>& paths);
    // Platform, for tests: a folder that stands in for / where the picker
    // reads the memory available (/proc/meminfo, the control group's limits)
    // before it opens a photo; empty for the system's own.
    static void setMemoryInfoRoot(const std::string& root);

    // Platform, for scripted use and tests: where on the screen to tap to pick
    // the photo at that path (opening its album first, and scrolling it into
    // view) or to cancel; none, with the reason, when the picker cannot. A
    // photo known to be broken cannot be picked; one found broken when the
    // tap opens it is told to `ifBroken`, with the path and why.
    std::optional<CGPoint> pointToPick(const std::string& path, std::string& failure,
                                       std::function<void(const std::string&)> ifBroken = {});
    std::optional<CGPoint> pointToCancel(std::string& failure);
    // The library has been read (and is on screen from the next display pass).
    bool hasReadLibrary() const;
    // What the bar says, and whether the list of albums is showing.
    std::string title() const;
    bool showsAlbums() const;
    // A photo is being opened.
    bool isPicking() const;
    // The album or photo with the keyboard's focus ring, if any.
    std::optional<std::size_t> focusedItem() const;

protected:
    ~UIImagePickerController() override;

private:
    struct Screen;

    // When a result reaches the main thread: on the run loop's next pass, or
    // just after the next screen (a result whose work would hold a frame).
    enum class Delivery { nextPass, afterPresent };
    // Runs the job on a worker; the function it yields runs on the main
    // thread, given the picker, and is awaited work until then (see
    // NSRunLoop.h).
    void submitAwaited(std::function<std::function<void(UIImagePickerController*)>()> job,
                       std::int64_t priority = 0, Delivery delivery = Delivery::nextPass);
    void cancelTapped();
    void backTapped();
    void showAlbums();
    void showAlbum(std::size_t album);
    void setBackButton();
    void readLibrary();
    void libraryArrived(std::shared_ptr<const photos::Library> library, bool watched);
    void showLibrary(std::shared_ptr<const photos::Library> library);
    void fingerLifted();
    void photoTapped(std::size_t index);
    void photoOpened(std::uint64_t pick, Ref<UIImage> image, const std::string& failure, const std::string& refusal);
    std::optional<std::string> shownAlbumFolder() const;
    // The list of albums, or the album's grid, whichever shows.
    PickerScrollView* shownList() const;

    UIImagePickerControllerDelegate* delegate_ = nullptr;   // not kept, as with every delegate
    UIImagePickerControllerSourceType sourceType_ = UIImagePickerControllerSourceTypePhotoLibrary;
    std::unique_ptr<Screen> screen_;
};
