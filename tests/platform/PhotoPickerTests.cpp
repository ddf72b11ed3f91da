// The photo picker's screens as a user works them, through the same touch
// tracker as the rest, and the thumbnails behind them.

#include "Foundation/NSRunLoop.h"
#include "UIKit/UIImage.h"
#include "HeadlessHost.h"
#include "LogCapture.h"
#include "PhotoFiles.h"
#include "Photos/ThumbnailLoader.h"
#include "ScratchFolder.h"
#include "UIKit/ImagePicker/AlbumTableView.h"
#include "UIKit/ImagePicker/PhotoGridView.h"
#include "UIKit/ImagePicker/PickerDrawing.h"
#include "UIKit/UIApplicationRun.h"
#include "UIKit/UIImage.h"
#include "UIKit/UIImagePickerController.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UITouchTracker.h"
#include "UIKit/UIWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <future>
#include <optional>
#include <thread>
#include <vector>

namespace {

// Plays touches, keys and wheel turns into the photo picker without a display, then checks titles,
// focus, scroll offsets, pixels and what the delegate was told. PickerScreen and the fixtures
// derived from it work the whole picker over a scratch library on disk, GridScrolling works the
// grid alone, and the last tests drive the square drawing and the thumbnail loader with no window.
// Photos are decoded off the main thread and their results arrive through the main run loop, which
// the tests turn by calling host.runFor. Where a test places that call between two steps is
// therefore part of what it tests.
class PickerScreen : public testing::Test {
protected:
    void SetUp() override
    {
        window = make<UIWindow>(&UIWindow::initWithFrame, UIScreen::mainScreen()->bounds());
        presenter = make<UIViewController>(&UIViewController::initWithNibName, nullptr, nullptr);
        window->addSubview(presenter->view());
        window->makeKeyAndVisible();
        UIImagePickerController::setLibraryFolder(library.path().string());
    }
    // The library folder is a static setting that outlives the fixture, so it is reset before the
    // scratch folder it names goes away with the members.
    void TearDown() override { UIImagePickerController::setLibraryFolder({}); }

    // Half a second of run loop lets the slide finish. Until then the picker takes no touches, and
    // a tap sent straight after show() would be lost.
    Ref<UIImagePickerController> show()
    {
        Ref<UIImagePickerController> picker = make<UIImagePickerController>(&UIImagePickerController::init);
        presenter->presentModalViewController(picker, true);
        host.runFor(0.5);
        return picker;
    }

    // The run loop turns between press and release and again after it, so whatever the tap starts
    // has begun when this returns. Tests that must act before a photo is handed on send the two
    // touches themselves instead.
    void tap(CGPoint point)
    {
        tracker.touchInput({backend::TouchPhase::began, {{1, point.x, point.y}}});
        host.runFor(0.05);
        tracker.touchInput({backend::TouchPhase::ended, {{1, point.x, point.y}}});
        host.runFor(0.05);
    }

    // Members are destroyed in reverse order, so the host, declared first, is there before the
    // window, presenter and tracker and outlasts them.
    HeadlessHost host;
    ScratchFolder library;
    Ref<UIWindow> window;
    Ref<UIViewController> presenter;
    UITouchTracker tracker;
};

TEST_F(PickerScreen, ALibraryWithoutFoldersOpensOnItsOneAlbumWithNoWayBack)
{
    writePhoto(library / "one.png", {9, 9, 9}, 1'600'000'000);
    Ref<UIImagePickerController> picker = show();
    EXPECT_FALSE(picker->showsAlbums());
    EXPECT_EQ(picker->title(), library.path().filename().string());
    // Where a back button would be, the bar takes the tap and nothing changes.
    tap(CGPointMake(30, 22));
    EXPECT_FALSE(picker->showsAlbums());
}

TEST_F(PickerScreen, AnEmptyLibraryAndOneOfASingleAlbumDeepInsideOpenOnTheirGrid)
{
    // With nothing in the library there is still one album to show, so the grid opens directly and
    // the list is skipped.
    Ref<UIImagePickerController> picker = show();
    EXPECT_FALSE(picker->showsAlbums());   // "No Photos", under the folder's name
    EXPECT_EQ(picker->title(), library.path().filename().string());

    writePhoto(library / "2024/05/IMG_0412.jpg", {9, 9, 9}, 1'600'000'000);
    presenter->dismissModalViewControllerAnimated(false);
    // The photo was written after the first picker had opened, so a second picker is made to read
    // the library afresh.
    Ref<UIImagePickerController> again = show();
    EXPECT_FALSE(again->showsAlbums());
    // The album is the folder directly under the library: a photo in 2024/05 belongs to "2024",
    // not to "05".
    EXPECT_EQ(again->title(), "2024");
    std::string failure;
    EXPECT_TRUE(again->pointToPick(library / "2024/05/IMG_0412.jpg", failure)) << failure;
}

TEST_F(PickerScreen, AlbumsOpenFromTheListAndTheBackButtonReturnsToIt)
{
    writePhoto(library / "top.png", {9, 9, 9}, 1'600'000'000);
    writePhoto(library / "Trip/t.png", {9, 9, 9}, 1'600'000'000);
    Ref<UIImagePickerController> picker = show();
    EXPECT_TRUE(picker->showsAlbums());
    EXPECT_EQ(picker->title(), "Photo Albums");

    // The bar takes 44 points and the first row 57, so the second row starts at 101, and 28 more
    // lands at 129, about its middle. The library's own album comes first, which leaves "Trip"
    // second.
    tap(CGPointMake(160, 44 + 57 + 28));   // the second row
    EXPECT_FALSE(picker->showsAlbums());
    EXPECT_EQ(picker->title(), "Trip");
    tap(CGPointMake(30, 22));   // back
    EXPECT_TRUE(picker->showsAlbums());
    EXPECT_EQ(picker->title(), "Photo Albums");
}

TEST_F(PickerScreen, CancelWithoutADelegateClosesThePickerItself)
{
    Ref<UIImagePickerController> picker = show();
    std::string failure;
    const std::optional<CGPoint> cancel = picker->pointToCancel(failure);
    ASSERT_TRUE(cancel) << failure;
    tap(*cancel);
    // The two controllers are parted as soon as the tap has been handled. The view is checked
    // later, after half a second, because it has to slide out before it leaves its superview.
    EXPECT_EQ(presenter->modalViewController(), nullptr);
    EXPECT_EQ(picker->parentViewController(), nullptr);
    host.runFor(0.5);
    EXPECT_EQ(picker->view()->superview(), nullptr);
}

TEST_F(PickerScreen, NoTouchesWhileItSlides)
{
    Ref<UIImagePickerController> picker = make<UIImagePickerController>(&UIImagePickerController::init);
    presenter->presentModalViewController(picker, true);
    host.runFor(0.1);
    ASSERT_TRUE(picker->isSliding());
    // The point is taken from where the sliding view is at this moment, 200 points below its top
    // edge, so the touch is aimed at the picker itself and not at the part of the screen it has
    // yet to cover.
    const CGPoint inPicker = CGPointMake(160, picker->view()->frame().origin.y + 200);
    tracker.touchInput({backend::TouchPhase::began, {{1, inPicker.x, inPicker.y}}});
    EXPECT_EQ(tracker.touchesInContact(), 0u);   // neither the picker nor the view under it
    // The same point is touched again once the slide is over. Now it counts as a contact, which
    // shows that the slide was what held the first one back.
    host.runFor(0.5);
    tracker.touchInput({backend::TouchPhase::began, {{1, inPicker.x, inPicker.y}}});
    EXPECT_EQ(tracker.touchesInContact(), 1u);
    tracker.touchInput({backend::TouchPhase::ended, {{1, inPicker.x, inPicker.y}}});
}

TEST_F(PickerScreen, PhotosDroppedInShowFirstAtTheNextShowing)
{
    ScratchFolder elsewhere;
    // The library's photo is dated later than the dropped one. Sorted by date alone it would come
    // first, so finding the dropped photo in the first square proves that being dropped in
    // outranks the date.
    writePhoto(library / "old.png", {9, 9, 9}, 2'000'000'000);
    writePhoto(elsewhere / "dropped.png", {9, 9, 9}, 1'000'000'000);
    Ref<UIImagePickerController> picker = show();
    std::string failure;
    EXPECT_FALSE(picker->pointToPick(elsewhere / "dropped.png", failure));
    EXPECT_EQ(failure, elsewhere / "dropped.png" + " is not a photo the picker shows");

    UIImagePickerController::addDroppedPhotos({elsewhere / "dropped.png"});
    presenter->dismissModalViewControllerAnimated(false);
    // The same picker is presented again, not a new one: dropped photos have to turn up at a later
    // showing of an existing picker too. Without animation there is no slide to wait for, and a
    // single pass of the run loop will do.
    presenter->presentModalViewController(picker, false);
    host.runFor(0);
    const std::optional<CGPoint> first = picker->pointToPick(elsewhere / "dropped.png", failure);
    ASSERT_TRUE(first) << failure;
    // Squares are 75 points wide with a 4 point margin before the first, so its centre is at 41.5
    // across. Downwards the 44 point bar is added, which gives 85.5.
    EXPECT_EQ(first->x, 4 + 37.5f);   // the first square
    EXPECT_EQ(first->y, 44 + 4 + 37.5f);
}

// The keyboard, as desktop dialogs answer it: each sequence of keys, pressed
// into a picker over a library of three albums (the library's own with one
// photo, "Trip" with thirty, "Zoo" with one), and what it leaves on screen.
struct KeySequence {
    // Becomes the last part of the test's name, so it must be unique in the list and hold nothing
    // but letters, digits and underscores, as GoogleTest requires.
    const char* name;
    std::vector<backend::KeyInput> keys;
    // When false, the test stops after checking that the picker has gone and what was picked. The
    // title, focus and offset of such a sequence are not looked at, which is why its title is left
    // empty.
    bool onScreen;
    const char* title;
    std::optional<std::size_t> focus;   // of the list or the grid shown
    std::optional<int> picked;          // which of Trip's photos the delegate got, 0 the newest
    CGFloat offset = 0;                 // of the list or the grid shown
};

// Usage codes of the USB HID keyboard page. They name keys by position, so Return and the keypad's
// Enter are different codes and both have to be tried.
constexpr std::uint32_t escape = 0x29, enter = 0x28, keypadEnter = 0x58, space = 0x2C, backspace = 0x2A;
constexpr std::uint32_t right = 0x4F, left = 0x50, down = 0x51, up = 0x52;
constexpr std::uint32_t home = 0x4A, pageUp = 0x4B, end = 0x4D, pageDown = 0x4E;
backend::KeyInput key(std::uint32_t usage) { return {usage}; }
backend::KeyInput altKey(std::uint32_t usage) { return {usage, false, false, true}; }

// The fixture is the picker's delegate itself, so a pick lands in a member that the test body can
// compare. It does not override the cancel call and leaves that to the delegate's default.
class PickerKeys : public PickerScreen,
                   public UIImagePickerControllerDelegate,
                   public testing::WithParamInterface<KeySequence> {
protected:
    void imagePickerController(UIImagePickerController* picker, UIImage* image, NSDictionary*) override
    {
        // The image carries no file name, so its width tells which photo it was: Trip's photos are
        // 40 + i points wide, and a width of 44 means photo 4.
        picked = static_cast<int>(CGImageGetWidth(image->CGImage())) - 40;
        picker->dismissModalViewControllerAnimated(true);
    }
    // Stays empty unless the delegate is called, so sequences that should pick nothing are checked
    // for that as well.
    std::optional<int> picked;
};

TEST_P(PickerKeys, LeaveTheScreenAsADesktopDialogWould)
{
    writePhoto(library / "top.png", {9, 9, 9}, 1'600'000'000);
    for (int i = 0; i < 30; ++i)   // the newest first: photo i is i points wider than 40
        writePhoto(library / ("Trip/" + std::to_string(i) + ".png"), {9, 9, 9}, 1'600'000'000 - i, 40 + i, 30);
    writePhoto(library / "Zoo/z.png", {9, 9, 9}, 1'600'000'000);
    // Keys go in through the application's run and not straight to a view, so finding the
    // responder that should get them is tested too.
    UIApplicationRun run(UIApplication::sharedApplication(), host.backend());
    Ref<UIImagePickerController> picker = show();
    picker->setDelegate(this);
    for (const backend::KeyInput& pressed : GetParam().keys) {
        run.keyInput(pressed);
        // Gives the loop a turn between keys, so that an album opened by one key is on screen
        // before the next key is sent to it.
        host.runFor(0.05);
    }
    // Long enough for a picked photo to be decoded and handed over and for the picker to slide
    // away.
    host.runFor(0.5);
    EXPECT_EQ(picker->parentViewController() != nullptr, GetParam().onScreen);
    EXPECT_EQ(picked, GetParam().picked);
    if (!GetParam().onScreen) {
        EXPECT_EQ(UIResponder::firstResponder(), nullptr);   // the cube takes no keys
        return;
    }
    EXPECT_EQ(picker->title(), GetParam().title);
    EXPECT_EQ(picker->focusedItem(), GetParam().focus);
    // The list and the grid both derive from PickerScrollView, and whichever is shown must hold
    // the keyboard. Going through the first responder checks that and finds the view to measure in
    // one step.
    auto* shown = dynamic_cast<PickerScrollView*>(UIResponder::firstResponder());
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->contentOffset(), GetParam().offset);
    if (!GetParam().focus)
        return;
    // The focus ring shows on the focused item's left edge, halfway down.
    const auto* grid = dynamic_cast<PhotoGridView*>(shown);
    // Both rectangles are in content coordinates, measured from the top of the scrolled content.
    // The offset is taken off below to find the row in the view's pixels.
    const CGRect item = grid ? PhotoGridView::cellRect(*GetParam().focus)
                             : CGRectMake(0, static_cast<CGFloat>(*GetParam().focus) * AlbumTableView::rowHeight, 320,
                                          AlbumTableView::rowHeight);
    shown->displayIfNeeded();
    CGImage* pixels = shown->layer()->contents();
    ASSERT_NE(pixels, nullptr);
    // For square 20, in the sixth row, the top is 4 + 5 * 79 = 399 and the middle 436.5. With the
    // view scrolled by 38 that is pixel row 398.
    const auto y = static_cast<std::size_t>(item.origin.y + item.size.height / 2 - shown->contentOffset());
    // One pixel in from the left edge, so that the sample falls within the ring's stroke.
    const std::uint32_t ring = reinterpret_cast<const std::uint32_t*>(pixels->row(y))[static_cast<std::size_t>(item.origin.x) + 1];
    // Red is in bits 16 to 23 and blue in the lowest eight. Little red with much blue tells the
    // ring from a grey square, from a photo and from the white background, whose red is at least
    // as strong as their blue here.
    EXPECT_LT((ring >> 16) & 0xFF, 40u);
    EXPECT_GT(ring & 0xFF, 200u);
}

// Trip's grid: thirty squares in eight rows of 79 points, 632 + 4 points
// tall, in a view of 436: it scrolls by at most 200.
INSTANTIATE_TEST_SUITE_P(Sequences, PickerKeys, testing::Values(
    KeySequence{"EscapeCancels", {key(escape)}, false, "", std::nullopt, std::nullopt},
    KeySequence{"TheFirstArrowFocusesTheFirstAlbum", {key(up)}, true, "Photo Albums", 0, std::nullopt},
    KeySequence{"SidewaysInTheListOnlyStartsTheFocus", {key(right), key(right)}, true, "Photo Albums", 0,
                std::nullopt},
    KeySequence{"DownStopsAtTheLastAlbum", {key(down), key(down), key(down), key(down)}, true, "Photo Albums", 2,
                std::nullopt},
    KeySequence{"ReturnWithoutFocusDoesNothing", {key(enter), key(space)}, true, "Photo Albums", std::nullopt,
                std::nullopt},
    KeySequence{"ReturnOpensTheFocusedAlbumWithNoFocusInIt", {key(down), key(down), key(enter)}, true, "Trip",
                std::nullopt, std::nullopt},
    KeySequence{"SpaceOpensToo", {key(down), key(down), key(space)}, true, "Trip", std::nullopt, std::nullopt},
    // Back in the list, the focus is on the album just left.
    KeySequence{"BackspaceGoesBack", {key(down), key(down), key(keypadEnter), key(backspace)}, true, "Photo Albums",
                1, std::nullopt},
    KeySequence{"AltLeftGoesBack", {key(down), key(down), key(enter), altKey(left)}, true, "Photo Albums", 1,
                std::nullopt},
    KeySequence{"BackspaceInTheListStays", {key(backspace)}, true, "Photo Albums", std::nullopt, std::nullopt},
    KeySequence{"ArrowsWalkTheGridAndReturnPicks",
                {key(down), key(down), key(enter), key(right), key(right), key(down), key(left), key(enter)}, false,
                "", std::nullopt, 4},
    KeySequence{"UpFromTheFirstRowStays", {key(down), key(down), key(enter), key(right), key(up)}, true, "Trip", 0,
                std::nullopt},
    KeySequence{"FocusBelowTheViewScrollsItIn",
                {key(down), key(down), key(enter), key(down), key(down), key(down), key(down), key(down), key(down)},
                true, "Trip", 20, std::nullopt, 4 + 5 * 79 + 75 - 436},
    KeySequence{"EndHomeAndPageDown", {key(down), key(down), key(enter), key(end), key(home), key(pageDown)}, true,
                "Trip", std::nullopt, std::nullopt, 200},
    KeySequence{"PageUpFromTheEnd", {key(down), key(down), key(enter), key(end), key(pageUp)}, true, "Trip",
                std::nullopt, std::nullopt, 0}),
    [](const testing::TestParamInfo<KeySequence>& info) { return std::string(info.param.name); });

// A finger resting on the picker keeps the view under it alive after the
// picker itself has gone: lifting the finger, or drawing that view, then
// reaches nothing of the picker.
// What the picker tells its delegate.
class PickRecorder : public NSObject, public UIImagePickerControllerDelegate {
public:
    // Widths stand for the photos, since the tests write files of different widths. A list and not
    // a single value, so that a photo handed over twice would show.
    std::vector<std::size_t> pickedWidths;
    int cancels = 0;

    void imagePickerController(UIImagePickerController* picker, UIImage* image, NSDictionary*) override
    {
        pickedWidths.push_back(CGImageGetWidth(image->CGImage()));
        picker->dismissModalViewControllerAnimated(true);
    }
    // Counts the call and then passes it to the default, which the tests rely on to close the
    // picker: after a cancel they expect its view to have left the window.
    void imagePickerControllerDidCancel(UIImagePickerController* picker) override
    {
        ++cancels;
        UIImagePickerControllerDelegate::imagePickerControllerDidCancel(picker);
    }

protected:
    // Protected because the object is reference counted: it goes when its last reference is
    // released, and it can be neither deleted directly nor put on the stack.
    ~PickRecorder() override = default;
};

// A photo opens off the main thread: until it is handed on (the run loop's
// next pass), the picker shows it opening, further taps on photos do
// nothing, and Cancel closes the picker, dropping the photo.
TEST_F(PickerScreen, TapsWhileAPhotoOpensDoNothingAndCancelDropsIt)
{
    writePhoto(library / "wide.png", {255, 0, 0}, 1'600'000'000, 40, 30);
    writePhoto(library / "narrow.png", {0, 0, 255}, 1'600'000'100, 20, 10);
    Ref<PickRecorder> recorder = alloc<PickRecorder>();
    // Unlike tap(), this does not turn the run loop. A turn would let the decoded photo be handed
    // on, and the taps that follow would no longer find it opening.
    const auto touch = [&](CGPoint point) {
        tracker.touchInput({backend::TouchPhase::began, {{1, point.x, point.y}}});
        tracker.touchInput({backend::TouchPhase::ended, {{1, point.x, point.y}}});
    };
    for (const bool cancelling : {false, true}) {
        SCOPED_TRACE(cancelling ? "cancelled" : "picked");
        Ref<UIImagePickerController> picker = show();
        picker->setDelegate(recorder);
        std::string failure;
        // The three points are looked up before the first tap, while both photos can be picked.
        const std::optional<CGPoint> wide = picker->pointToPick(library / "wide.png", failure);
        const std::optional<CGPoint> narrow = picker->pointToPick(library / "narrow.png", failure);
        const std::optional<CGPoint> cancel = picker->pointToCancel(failure);
        ASSERT_TRUE(wide && narrow && cancel) << failure;
        // Both rounds share one recorder, so what the first one left is cleared before the second
        // is judged.
        recorder->pickedWidths.clear();
        recorder->cancels = 0;

        touch(*wide);
        EXPECT_TRUE(picker->isPicking());
        // Must be ignored. If this tap were taken, the widths below would hold 20 for the narrow
        // photo, instead of or beside the 40.
        touch(*narrow);
        if (cancelling)
            touch(*cancel);
        host.runFor(0.5);
        EXPECT_FALSE(picker->isPicking());
        // Holds for the cancelled round too: a dropped photo must not leave the run loop counting
        // on a result that nobody takes any more.
        EXPECT_EQ(NSRunLoop::mainRunLoop()->awaitedWork(), 0u);
        EXPECT_EQ(recorder->pickedWidths, cancelling ? std::vector<std::size_t>{} : std::vector<std::size_t>{40});
        EXPECT_EQ(recorder->cancels, cancelling ? 1 : 0);
        EXPECT_EQ(picker->view()->window(), nullptr);
        picker->setDelegate(nullptr);
    }
}

// What a headless run plays goes to the picker's touch tracker.
class TrackerInput final : public backend::EventHandler {
public:
    explicit TrackerInput(UITouchTracker& tracker) : tracker_(tracker) {}
    void touchInput(const backend::TouchInput& input) override { tracker_.touchInput(input); }
    void wheelInput(const backend::WheelInput&) override {}
    void quitRequested() override { NSRunLoop::mainRunLoop()->stop(); }
    void hostFailed(const std::string&) override {}
    // Tells the backend that a result from another thread is still due, so that the run is not
    // taken for finished while a photo is being decoded.
    bool awaitingWork() const override { return NSRunLoop::mainRunLoop()->awaitedWork() > 0; }

private:
    // Held by reference, so the tracker must outlive this object. The fixture's tracker does, as
    // the handler is a local of the test body.
    UITouchTracker& tracker_;
};

// When a Cancel comes, after a tap has begun opening a photo.
enum class CancelMoment { whileDecoding, resultWaiting, sameMoment, nextMoment };

// The result goes into the test's name. The default branch serves nextMoment, so a further moment
// needs its own case, or two tests would share a name, which GoogleTest rejects.
const char* nameOf(CancelMoment moment)
{
    switch (moment) {
    case CancelMoment::whileDecoding:
        return "WhileDecoding";
    case CancelMoment::resultWaiting:
        return "ResultWaiting";
    case CancelMoment::sameMoment:
        return "SameMoment";
    default:
        return "NextMoment";
    }
}

class CancelWhileOpening : public PickerScreen, public testing::WithParamInterface<CancelMoment> {};

// A Cancel drops the photo being opened whenever it comes before the photo
// is handed to the delegate: while the photo is decoded, once its result has
// reached the main thread but not run, and in the moment of the tap that
// opened it (input that arrived before the photo was handed on is handled
// first). One that comes after finds the photo picked.
TEST_P(CancelWhileOpening, DropsThePhotoUntilItIsHandedOn)
{
    writePhoto(library / "wide.png", {255, 0, 0}, 1'600'000'000, 40, 30);
    Ref<PickRecorder> recorder = alloc<PickRecorder>();
    Ref<UIImagePickerController> picker = show();
    picker->setDelegate(recorder);
    std::string failure;
    const std::optional<CGPoint> photo = picker->pointToPick(library / "wide.png", failure);
    const std::optional<CGPoint> cancel = picker->pointToCancel(failure);
    ASSERT_TRUE(photo && cancel) << failure;

    const CancelMoment moment = GetParam();
    TrackerInput input(tracker);
    host.backend().setEventHandler(&input);
    // These two turn on the order in which a running loop takes input and handed results, so the
    // touches are given times and delivered during the run.
    if (moment == CancelMoment::sameMoment || moment == CancelMoment::nextMoment) {
        const auto tap = [](std::vector<backend::TimedInput>& timeline, backend::Nanoseconds at, CGPoint point) {
            const backend::TouchPoint finger{1, static_cast<float>(point.x), static_cast<float>(point.y)};
            timeline.push_back({at, backend::TouchInput{backend::TouchPhase::began, {finger}}});
            // Press and release carry the same time, so each tap is complete before the clock
            // moves on.
            timeline.push_back({at, backend::TouchInput{backend::TouchPhase::ended, {finger}}});
        };
        std::vector<backend::TimedInput> timeline;
        tap(timeline, 0, *photo);
        // Zero puts the Cancel in the same moment as the tap on the photo. A million nanoseconds
        // is one millisecond later, by which time the photo is expected to have been handed to the
        // delegate.
        tap(timeline, moment == CancelMoment::sameMoment ? 0 : 1'000'000, *cancel);
        // The play, and with it the run, goes on until the picker has gone.
        timeline.push_back({backend::toNanoseconds(0.45), backend::TimedInput::Cue([] {})});
        host.backend().play(std::move(timeline));
    } else {
        // The loop does not turn from here to the Cancel, so even a photo that is decoded at once
        // cannot reach the delegate first.
        tracker.touchInput({backend::TouchPhase::began, {{1, photo->x, photo->y}}});
        tracker.touchInput({backend::TouchPhase::ended, {{1, photo->x, photo->y}}});
        ASSERT_TRUE(picker->isPicking());
        // Spins until the worker has passed its result to the main run loop. It must not call
        // runFor to wait, since that would run the handed block and deliver the photo, leaving
        // nothing to cancel.
        if (moment == CancelMoment::resultWaiting)
            while (!NSRunLoop::mainRunLoop()->hasHandedBlocks())
                std::this_thread::yield();
        tracker.touchInput({backend::TouchPhase::began, {{1, cancel->x, cancel->y}}});
        tracker.touchInput({backend::TouchPhase::ended, {{1, cancel->x, cancel->y}}});
    }
    host.runFor(0.5);
    // The handler is a local and the host a member of the fixture that outlives it, so the host
    // must let go of it before the test returns.
    host.backend().setEventHandler(nullptr);
    EXPECT_EQ(NSRunLoop::mainRunLoop()->awaitedWork(), 0u);
    // Either the photo is dropped and one cancel is counted, or it is picked and the late Cancel
    // is not counted. The delegate never hears of both.
    const bool dropped = moment != CancelMoment::nextMoment;
    EXPECT_EQ(recorder->pickedWidths, dropped ? std::vector<std::size_t>{} : std::vector<std::size_t>{40});
    EXPECT_EQ(recorder->cancels, dropped ? 1 : 0);
    EXPECT_EQ(picker->view()->window(), nullptr);
    picker->setDelegate(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Moments, CancelWhileOpening,
                         testing::Values(CancelMoment::whileDecoding, CancelMoment::resultWaiting,
                                         CancelMoment::sameMoment, CancelMoment::nextMoment),
                         [](const auto& info) { return std::string(nameOf(info.param)); });

struct ViewOutlivingThePicker {
    const char* name;
    bool openAlbum;   // the finger rests on a photo in an album, or on the list
    CGPoint finger;
};

// GoogleTest finds this by argument-dependent lookup. Without it a failing case would be printed
// as raw bytes.
void PrintTo(const ViewOutlivingThePicker& c, std::ostream* os)
{
    *os << c.name;
}

class PickerGoneUnderAFinger : public PickerScreen, public testing::WithParamInterface<ViewOutlivingThePicker> {};

TEST_P(PickerGoneUnderAFinger, LiftingItOrDrawingTheViewDoesNothing)
{
    writePhoto(library / "top.png", {9, 9, 9}, 1'600'000'000);
    writePhoto(library / "Trip/t.png", {9, 9, 9}, 1'600'000'000);
    Ref<UIImagePickerController> picker = show();
    if (GetParam().openAlbum) {
        tap(CGPointMake(160, 44 + 57 + 28));
        ASSERT_EQ(picker->title(), "Trip");
    }
    const CGPoint finger = GetParam().finger;
    tracker.touchInput({backend::TouchPhase::began, {{1, finger.x, finger.y}}});
    ASSERT_EQ(tracker.touchesInContact(), 1u);
    // The same view that took the touch. Holding a reference keeps it alive when the picker's
    // other references go, as a tracker with a finger still down would.
    UIView* underFinger = window->hitTest(finger);
    ASSERT_NE(underFinger, nullptr);
    Ref<UIView> kept(underFinger);

    presenter->dismissModalViewControllerAnimated(false);
    host.runFor(0);
    // Nothing but the local reference may be left, or the reset below would not destroy the picker
    // and the rest would prove nothing. The pass of the run loop before it gives the dismissal
    // time to let go.
    ASSERT_EQ(picker->retainCount(), 1u);
    picker.reset();

    // Drawing asks a view for its content and lifting the finger may fire its tap. Both are done
    // after the picker is gone, when any pointer back to it would dangle.
    kept->setNeedsDisplay();
    kept->displayIfNeeded();
    tracker.touchInput({backend::TouchPhase::ended, {{1, finger.x, finger.y}}});
    host.runFor(0.5);
    EXPECT_EQ(presenter->modalViewController(), nullptr);
    EXPECT_EQ(NSRunLoop::mainRunLoop()->awaitedWork(), 0u);
}

// One case for each kind of view that can call back into the picker. The square and the back
// button need an open album. The square's point, 41 across and 85 down, is near the middle of the
// first photo.
INSTANTIATE_TEST_SUITE_P(Views, PickerGoneUnderAFinger,
                         testing::Values(ViewOutlivingThePicker{"albumRow", false, {160, 44 + 57 + 28}},
                                         ViewOutlivingThePicker{"photoSquare", true, {4 + 37, 44 + 4 + 37}},
                                         ViewOutlivingThePicker{"backButton", true, {30, 22}},
                                         ViewOutlivingThePicker{"cancelButton", false, {290, 22}}),
                         [](const testing::TestParamInfo<ViewOutlivingThePicker>& info) { return info.param.name; });

// The grid on its own, with a long album, in a window.
class GridScrolling : public testing::Test {
protected:
    void SetUp() override
    {
        // A hundred photos in four columns make 25 rows, far taller than the view. The paths need
        // not exist, because the grid is given no thumbnails and draws grey squares.
        for (int i = 0; i < 100; ++i)
            album->photos.push_back({"/photo" + std::to_string(i), 0, 0});
        window = make<UIWindow>(&UIWindow::initWithFrame, UIScreen::mainScreen()->bounds());
        // Placed where it sits under the picker's 44 point bar, so a touch at screen height y
        // falls at y - 44 in the grid.
        grid = make<PhotoGridView>(&PhotoGridView::initWithFrame, CGRectMake(0, 44, 320, 436));
        window->addSubview(grid);
        window->makeKeyAndVisible();
        grid->show(album, {});
        grid->setTapHandler([this](std::size_t index) { tapped.push_back(index); });
    }

    // Touches are 100 points across, inside the second column, which runs from 83 to 158. The
    // seconds run after the event set the finger's speed as the grid sees it, and so whether it
    // goes on scrolling after the lift.
    void touch(backend::TouchPhase phase, float y, double after)
    {
        tracker.touchInput({phase, {{1, 100, y}}});
        host.runFor(after);
    }

    HeadlessHost host;
    std::shared_ptr<photos::Album> album = std::make_shared<photos::Album>();
    Ref<UIWindow> window;
    Ref<PhotoGridView> grid;
    UITouchTracker tracker;
    std::vector<std::size_t> tapped;
};

// The rows of the grid's pixels that hold anything but white.
std::vector<std::size_t> inkedRows(PhotoGridView* grid)
{
    grid->displayIfNeeded();
    CGImage* pixels = grid->layer()->contents();
    std::vector<std::size_t> rows;
    for (std::size_t y = 0; pixels && y < CGImageGetHeight(pixels); ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(pixels->row(y));
        if (std::any_of(row, row + CGImageGetWidth(pixels), [](std::uint32_t p) { return (p & 0xFFFFFF) != 0xFFFFFF; }))
            rows.push_back(y);
    }
    return rows;
}

TEST_F(GridScrolling, AnEmptyAlbumSaysNoPhotosInTheMiddleAndAFullOneDrawsGreySquaresAtOnce)
{
    grid->show(std::make_shared<photos::Album>(), {});
    const std::vector<std::size_t> text = inkedRows(grid);
    ASSERT_FALSE(text.empty());
    // The middle of the view is 218, so the text may reach 18 points to either side of it.
    EXPECT_GT(text.front(), 200u);   // a line of text about the middle of 436 points
    EXPECT_LT(text.back(), 236u);

    grid->show(album, {});   // nothing decoded: every square grey
    const std::vector<std::size_t> squares = inkedRows(grid);
    ASSERT_FALSE(squares.empty());
    EXPECT_EQ(squares.front(), 4u);
    // The sixth row starts at 4 + 5 * 79 = 399 and would end at 474, so it is cut off by the lower
    // edge and the last pixel row, 435, still has ink.
    EXPECT_EQ(squares.back(), 435u);
}

// The photo being opened stays darkened on its own square when the album
// changes under it, and none is darkened once it has gone from the album.
TEST_F(GridScrolling, ThePhotoBeingOpenedKeepsItsSquareDarkenedWhenTheAlbumChanges)
{
    // Reads one pixel ten points inside the square. The squares are grey, so the blue byte serves
    // for brightness. The index must be of a square in view with the grid unscrolled, since no
    // offset is taken off.
    const auto brightness = [&](std::size_t index) {
        grid->displayIfNeeded();
        CGImage* pixels = grid->layer()->contents();
        const CGRect cell = PhotoGridView::cellRect(index);
        const auto x = static_cast<std::size_t>(cell.origin.x + 10);
        const auto y = static_cast<std::size_t>(cell.origin.y + 10);
        return reinterpret_cast<const std::uint32_t*>(pixels->row(y))[x] & 0xFF;
    };
    grid->setOpening("/photo5");
    ASSERT_LT(brightness(5), brightness(6));

    // A copy is changed and handed over, as the album itself is shared with the grid and the
    // second half of the test starts from it again.
    auto changed = std::make_shared<photos::Album>(*album);
    changed->photos.insert(changed->photos.begin(), {"/newest", 0, 0});
    grid->update(changed);
    // The new photo at the front moves photo 5 to index 6, so the darkening has to follow the path
    // and not the index. Square 5 must be as bright as any other again.
    EXPECT_LT(brightness(6), brightness(5));
    EXPECT_EQ(brightness(5), brightness(7));

    changed = std::make_shared<photos::Album>(*album);
    // Square 5 now holds what was photo 6. Had the grid remembered a position, that photo would be
    // darkened in its place.
    changed->photos.erase(changed->photos.begin() + 5);
    grid->update(changed);
    for (std::size_t index = 0; index < 8; ++index)
        EXPECT_EQ(brightness(index), brightness(8)) << index;
}

TEST_F(GridScrolling, ATapPicksTheSquareUnderItAndAGapPicksNothing)
{
    // In the grid this is 93 points down, within the second row's 83 to 158. Second row and second
    // column make index 1 * 4 + 1 = 5.
    touch(backend::TouchPhase::began, 44 + 4 + 79 + 10, 0.05);   // second row, second column (x 100)
    touch(backend::TouchPhase::ended, 44 + 4 + 79 + 10, 0);
    // The first column ends at 79 and the second starts at 83. The height of 100 is well inside
    // the first row, so the column gap alone makes this a miss.
    tracker.touchInput({backend::TouchPhase::began, {{1, 81, 100}}});   // the gap between columns
    tracker.touchInput({backend::TouchPhase::ended, {{1, 81, 100}}});
    EXPECT_EQ(tapped, std::vector<std::size_t>{5});
}

TEST_F(GridScrolling, ADragScrollsAndKeepsGoingAfterTheFingerLiftsThenStops)
{
    touch(backend::TouchPhase::began, 400, 0.02);
    touch(backend::TouchPhase::moved, 350, 0.02);
    touch(backend::TouchPhase::moved, 300, 0.02);
    // From 400 to 300 the content follows the finger one to one, with nothing taken off for the
    // distance it took to recognise a drag.
    EXPECT_EQ(grid->contentOffset(), 100.0f);
    touch(backend::TouchPhase::ended, 300, 0.0);
    EXPECT_TRUE(grid->isDecelerating());
    host.runFor(5.0);
    EXPECT_FALSE(grid->isDecelerating());
    // The finger moved 50 points every 0.02 seconds, and that speed must carry the content at
    // least as far again as the drag did.
    EXPECT_GT(grid->contentOffset(), 200.0f);
    // The finger went down and came up over squares, but a touch that has scrolled is no longer a
    // tap.
    EXPECT_TRUE(tapped.empty());
}

TEST_F(GridScrolling, AFingerThatRestsBeforeLiftingLeavesNoMomentumAndTheWheelScrollsBothWays)
{
    touch(backend::TouchPhase::began, 400, 0.02);
    // The half second at rest comes after the last move, so the speed is stale by the time the
    // finger lifts.
    touch(backend::TouchPhase::moved, 300, 0.5);
    touch(backend::TouchPhase::ended, 300, 0.0);
    EXPECT_FALSE(grid->isDecelerating());
    EXPECT_EQ(grid->contentOffset(), 100.0f);

    EXPECT_TRUE(grid->scrollWheel(CGPointMake(10, 10), -2));   // toward the user: further down
    // Each notch is 40 points, and a negative count moves down the content: 100 + 2 * 40 = 180.
    EXPECT_EQ(grid->contentOffset(), 180.0f);
    grid->scrollWheel(CGPointMake(10, 10), 100);
    EXPECT_EQ(grid->contentOffset(), 0.0f);   // never past the top
    grid->scrollWheel(CGPointMake(10, 10), -1000);
    // The 25 rows and the top margin are 1979 points tall, less the 436 of the view, which leaves
    // 1543.
    EXPECT_EQ(grid->contentOffset(), 4 + 25 * 79 - 436.0f);   // nor past the bottom
}

// A thumbnail of one colour, smaller than its square or thin, fills the
// square with that colour to its border and draws nothing outside it: in the
// grid's squares and in the album rows alike.
struct SmallThumbnail {
    int width, height;
    CGFloat side;
};

void PrintTo(const SmallThumbnail& c, std::ostream* os)
{
    *os << c.width << " x " << c.height << " in " << c.side;
}

class SmallThumbnailDrawing : public testing::TestWithParam<SmallThumbnail> {};

TEST_P(SmallThumbnailDrawing, FillsTheSquareToItsBorder)
{
    // Opaque red with the alpha in the top byte, the layout the thumbnail's pixels are given in.
    constexpr std::uint32_t red = 0xFFFF0000;
    const SmallThumbnail size = GetParam();
    photos::Thumbnail thumbnail{size.width, size.height,
                                std::vector<std::uint32_t>(static_cast<std::size_t>(size.width * size.height), red)};
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 100, 100);
    cairo_t* cairo = cairo_create(surface);
    cairo_set_source_rgb(cairo, 1, 1, 1);
    cairo_paint(cairo);
    // Leaves a white margin of ten pixels or more on all sides, so that drawing beyond the square
    // shows up. A 75 point square covers pixels 10 to 84.
    const CGRect square = CGRectMake(10, 10, size.side, size.side);
    picker::drawThumbnailSquare(cairo, &thumbnail, square);
    // Cairo may hold drawing back, so the surface is flushed before its memory is read directly.
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    int wrong = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) {
            // The stride is in bytes, so the row is found before the cast to 32-bit pixels. The
            // top byte is unused in this format and is masked off.
            const std::uint32_t pixel = reinterpret_cast<const std::uint32_t*>(data + y * stride)[x] & 0xFFFFFF;
            const bool inside = x >= 10 && y >= 10 && x < 10 + size.side && y < 10 + size.side;
            // Every pixel must be exactly red or exactly white: an enlarged image that fades at
            // its edge fails here. The first three wrong pixels are reported and the rest just
            // counted, to keep a failure readable.
            if (pixel != (inside ? (red & 0xFFFFFF) : 0xFFFFFFu) && wrong++ < 3)
                ADD_FAILURE() << "pixel " << x << "," << y << " is " << std::hex << pixel;
        }
    EXPECT_EQ(wrong, 0);
    cairo_destroy(cairo);
    cairo_surface_destroy(surface);
}

// One pixel and two by two are the strongest enlargements, and the one pixel strips are thin in
// one direction while long in the other. The last two cases have the size of an album row's
// picture.
INSTANTIATE_TEST_SUITE_P(Sizes, SmallThumbnailDrawing,
                         testing::Values(SmallThumbnail{1, 1, PhotoGridView::cellSize},
                                         SmallThumbnail{2, 2, PhotoGridView::cellSize},
                                         SmallThumbnail{1, 128, PhotoGridView::cellSize},
                                         SmallThumbnail{128, 1, PhotoGridView::cellSize},
                                         SmallThumbnail{1, 1, AlbumTableView::rowHeight - 2},
                                         SmallThumbnail{3, 2, AlbumTableView::rowHeight - 2}));

// Thumbnails: what is no longer asked for is dropped before it starts, and
// memory holds only so many.
TEST(ThumbnailLoading, RequestsNoLongerOnScreenAreDroppedAndOnlySoManyAreKept)
{
    HeadlessHost host;
    ScratchFolder folder;
    std::vector<photos::Photo> photos;
    for (int i = 0; i < 4; ++i) {
        photos.push_back({folder / ("p" + std::to_string(i) + ".png"), 1'600'000'000, 0});
        writePhoto(photos.back().path, {static_cast<std::uint8_t>(i * 60), 0, 0}, 1'600'000'000);
    }
    std::promise<void> release;
    WorkQueue workers(1);
    // Keeps the only worker busy until the promise is set, so the requests below pile up and are
    // still waiting when the second pass makes two of them needless. The future is shared because
    // a plain one would make the lambda impossible to copy.
    workers.submit([held = release.get_future().share()] { held.wait(); }, 1000);
    int arrivals = 0;
    {
        // The loader may keep two thumbnails. It has a scope of its own so that its end can be
        // tested while the host is still there.
        photos::ThumbnailLoader loader(workers, photos::ThumbnailCache(folder / "cache"), 2);
        loader.setArrivalHandler([&] { ++arrivals; });
        loader.beginPass();
        EXPECT_EQ(loader.thumbnail(photos[0]), nullptr);
        EXPECT_EQ(loader.thumbnail(photos[1]), nullptr);
        loader.endPass();
        loader.beginPass();   // scrolled: only the third is on screen now
        EXPECT_EQ(loader.thumbnail(photos[2]), nullptr);
        loader.endPass();
        // The two dropped requests still count: they are skipped when the worker reaches them, and
        // the run loop hears of them then.
        EXPECT_EQ(NSRunLoop::mainRunLoop()->awaitedWork(), 3u);
        release.set_value();
        host.runFor(0);
        // The handler runs for the dropped requests as well, although one thumbnail was made and
        // kept.
        EXPECT_EQ(arrivals, 3);
        EXPECT_EQ(loader.kept(), 1u);
        EXPECT_EQ(loader.pending(), 0u);
        EXPECT_NE(loader.thumbnail(photos[2]), nullptr);

        // A pass and a turn of the loop for each photo in order, so photos 2 and 3 are the last
        // two shown and, with room for two, the ones that stay.
        for (const photos::Photo& photo : photos) {
            loader.beginPass();
            loader.thumbnail(photo);
            loader.endPass();
            host.runFor(0);
        }
        EXPECT_EQ(loader.kept(), 2u);
        EXPECT_NE(loader.thumbnail(photos[3]), nullptr);
        // Asking also starts a new request, which is still outstanding when the scope ends and the
        // loader is destroyed.
        EXPECT_EQ(loader.thumbnail(photos[0]), nullptr);   // the least recently shown went
        loader.endPass();
    }
    // A loader that goes with requests outstanding leaves the run loop waiting for nothing.
    EXPECT_EQ(NSRunLoop::mainRunLoop()->awaitedWork(), 0u);
}

// A pass of squares that need more pixels than the normal size asks for the
// large ones; those of the other size, kept or on their way, are not shown.
TEST(ThumbnailLoading, APassOfLargeSquaresAsksForLargeThumbnailsAgain)
{
    HeadlessHost host;
    ScratchFolder folder;
    const photos::Photo photo{folder / "wide.png", 1'600'000'000, 0};
    writePhoto(photo.path, {0, 200, 0}, 1'600'000'000, 600, 400);
    WorkQueue workers(1);
    // The loader is given the folder for normal thumbnails. Large ones go into a folder named
    // "large" beside it, as is checked below.
    photos::ThumbnailLoader loader(workers, photos::ThumbnailCache(folder / "thumbnails/normal"));
    // One whole pass with a single photo in it. The kind belongs to the pass, and the answer is
    // null until a thumbnail of that kind has come.
    const auto shown = [&](photos::ThumbnailKind kind) {
        loader.beginPass(kind);
        const photos::Thumbnail* thumbnail = loader.thumbnail(photo);
        loader.endPass();
        return thumbnail;
    };
    shown(photos::ThumbnailKind::normal);
    shown(photos::ThumbnailKind::large);   // before the normal one came
    host.runFor(0);
    const photos::Thumbnail* large = shown(photos::ThumbnailKind::large);
    ASSERT_TRUE(large);
    // The photo is 600 by 400, so its longer side is the width, and that is brought down to 256
    // for a large thumbnail and 128 for a normal one.
    EXPECT_EQ(large->width, 256);
    EXPECT_TRUE(std::filesystem::exists(folder / "thumbnails/large"));
    EXPECT_EQ(shown(photos::ThumbnailKind::normal), nullptr);   // asked for at its own size again
    host.runFor(0);
    const photos::Thumbnail* normal = shown(photos::ThumbnailKind::normal);
    ASSERT_TRUE(normal);
    EXPECT_EQ(normal->width, 128);
    EXPECT_EQ(NSRunLoop::mainRunLoop()->awaitedWork(), 0u);
}

TEST(ThumbnailLoading, APhotoFoundBrokenHasNoThumbnailFromThenOnAndIsLoggedOnce)
{
    HeadlessHost host;
    ScratchFolder folder;
    const photos::Photo good{folder / "good.png", 1'600'000'000, 0};
    const photos::Photo shown{folder / "shown.png", 1'600'000'000, 0};
    // The name holds an escape character that would colour a terminal. The log must show it
    // spelled out, as the last check expects.
    const photos::Photo cut{folder / "cut\x1b[31m.png", 1'600'000'000, 0};
    for (const photos::Photo* photo : {&good, &shown, &cut})
        writePhoto(photo->path, {0, 0, 200}, 1'600'000'000);
    // A PNG ends with a chunk of 12 bytes, so cutting 20 also takes 8 from the chunk before it.
    // The header stays whole, and the damage is found on decoding.
    std::filesystem::resize_file(cut.path, std::filesystem::file_size(cut.path) - 20);
    std::promise<void> release;
    WorkQueue workers(1);
    // Holds the worker so that the good photo can be declared broken while its thumbnail is
    // certain not to have been made.
    workers.submit([held = release.get_future().share()] { held.wait(); }, 1000);
    photos::ThumbnailLoader loader(workers, photos::ThumbnailCache({}));
    LogCapture log;
    loader.beginPass();
    loader.thumbnail(shown);
    loader.thumbnail(good);
    loader.thumbnail(cut);
    loader.endPass();
    loader.setBroken(good, "cut short");   // its opening failed while its thumbnail was on the way
    release.set_value();
    host.runFor(0);
    loader.setBroken(shown, "cut short");   // its opening failed after its thumbnail came
    loader.beginPass();
    // Three ways to the same state: marked while its thumbnail was pending, marked after it came,
    // and found broken by the loader itself.
    for (const photos::Photo* photo : {&good, &shown, &cut}) {
        EXPECT_TRUE(loader.broken(*photo)) << photo->path;
        EXPECT_EQ(loader.thumbnail(*photo), nullptr) << photo->path;
    }
    loader.endPass();
    EXPECT_EQ(loader.pending(), 0u);   // nothing asked for again
    // The thumbnail that had already come for the second photo is discarded once the photo is
    // marked, and the one on its way for the first is not kept on arrival.
    EXPECT_EQ(loader.kept(), 0u);
    const std::vector<std::string>& messages = log.messages();
    // One message for three broken photos: setBroken logs nothing itself, and the cut file is
    // reported when its thumbnail fails.
    ASSERT_EQ(messages.size(), 1u) << log.text();
    // Searching backwards from position 0 can match only at the start, so this checks the
    // message's beginning and leaves the decoder's own wording open.
    EXPECT_EQ(messages[0].rfind(folder / "cut\\x1b[31m.png: no thumbnail: ", 0), 0u) << messages[0];
}

}
