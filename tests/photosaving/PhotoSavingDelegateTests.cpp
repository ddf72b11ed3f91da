/*
 * Drives the application delegate's photo saving directly, through its picker callbacks, and
 * checks what reaches the disk, the log and the picker. The fixture connects a delegate to a
 * window and a view controller and points HOME at a temporary folder, so each pick ends in a
 * SavedImage file there or in a reason why not. Failing writes are provoked with a file size
 * limit, folder permissions and a changed user id, the last two in child processes. The closing
 * tests drop the fixture's own references first, so that the delegate's release order can be seen.
 */
#include "PhotoSaving/PelorinAppDelegate.h"
#include "PelorinViewController.h"

#include "Foundation/NSData.h"
#include "UIKit/UIImage.h"

#include "LogCapture.h"
#include "PNGDecoding.h"
#include "platform/ImageEncoders.h"

#include "FileSizeLimit.h"
#include "HeadlessHost.h"
#include "ProgramRun.h"
#include "RecordedTeardown.h"
#include "ScopedEnvironment.h"
#include "TestPhoto.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using RecordedWindow = RecordedTeardown<UIWindow, "window">;
using RecordedController = RecordedTeardown<PelorinViewController, "view controller">;

// A picker that notes how it is dismissed.
class RecordedPicker : public UIImagePickerController {
public:
    std::vector<bool> dismissals;   // animated, each time
    void dismissModalViewControllerAnimated(bool animated) override
    {
        // Noted first, then passed on, so the picker still goes through its real dismissal.
        dismissals.push_back(animated);
        UIImagePickerController::dismissModalViewControllerAnimated(animated);
    }
};


// A delegate as the interface description leaves it, in a home of the test's
// own without user-dirs.dirs: the Documents folder is home/Documents.
class PhotoSavingDelegate : public testing::Test {
protected:
    // The teardown list is shared between tests and must start empty. XDG_CONFIG_HOME is unset so
    // that the configuration of whoever runs the tests cannot name another Documents folder.
    void SetUp() override
    {
        teardowns.clear();
        environment.set("HOME", home.path());
        environment.set("XDG_CONFIG_HOME", std::nullopt);
        delegate->setWindow(window);
        delegate->setViewController(controller);
    }

    std::string documents() const { return home.file("Documents"); }
    std::string savedImage() const { return home.file("Documents/SavedImage"); }
    // Calls the delegate as a picker would after a choice, with no editing information. The picker
    // passed is the recording one, which need not be on screen.
    void pick(UIImage* image) { delegate->imagePickerController(picker, image, nullptr); }

    // Goes last: its end stops the run loop's timers, and with them the
    // slides that keep a picker shown, so that no picker's workers outlive
    // the test.
    HeadlessHost host;
    TemporaryFolder home;
    ScopedEnvironment environment;
    // The fixture's references count towards object lifetimes; the teardown tests set them to null
    // to leave the delegate as the remaining owner.
    Ref<PelorinAppDelegate> delegate = make<PelorinAppDelegate>(&NSObject::init);
    Ref<RecordedWindow> window = make<RecordedWindow>(&UIView::initWithFrame, CGRectMake(0, 0, 320, 480));
    Ref<RecordedController> controller =
        make<RecordedController>(&PelorinViewController::initWithNibName, nullptr, nullptr);
    Ref<RecordedPicker> picker = make<RecordedPicker>(&RecordedPicker::init);
};

TEST_F(PhotoSavingDelegate, ShowsTheSamePickerEachTimeWithDelegateAndSourceSetAgain)
{
    delegate->showImagePicker();
    // A plain pointer, which adds no reference, so the retain count checked below is the
    // delegate's alone.
    auto* shown = dynamic_cast<UIImagePickerController*>(controller->modalViewController());
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->delegate(), delegate.get());
    EXPECT_EQ(shown->sourceType(), UIImagePickerControllerSourceTypePhotoLibrary);

    shown->delegate()->imagePickerControllerDidCancel(shown);
    EXPECT_EQ(controller->modalViewController(), nullptr);
    shown->finishSliding();   // the slide out keeps the picker while it runs
    EXPECT_EQ(shown->retainCount(), 1u) << "the delegate keeps the picker it made";
    // Spoils both settings, so the second showing passes only if the delegate sets them again on
    // the picker it kept.
    shown->setDelegate(nullptr);
    shown->setSourceType(UIImagePickerControllerSourceTypeCamera);

    delegate->showImagePicker();
    EXPECT_EQ(controller->modalViewController(), shown);
    EXPECT_EQ(shown->delegate(), delegate.get());
    EXPECT_EQ(shown->sourceType(), UIImagePickerControllerSourceTypePhotoLibrary);
}

TEST_F(PhotoSavingDelegate, APickSavesExactlyThePNGOfThePhotoAsSavedImageAndClosesThePicker)
{
    const TestPhoto photo = TestPhoto::make(37, 23);
    LogCapture log;
    pick(photo.image);

    EXPECT_TRUE(log.messages().empty());
    // The exact listing also shows that no temporary file stays behind.
    EXPECT_EQ(filesIn(documents()), std::vector<std::string>{"SavedImage"});
    // The bytes are compared with the encoder's output, and the file is then decoded to compare it
    // with the photo's own pixels, so an encoder fault would not pass by agreeing with itself.
    Ref<NSData> expected = UIImagePNGRepresentation(photo.image);
    const std::string saved = readFile(savedImage());
    EXPECT_EQ(saved, std::string(reinterpret_cast<const char*>(expected->bytes()), expected->length()));
    std::optional<DecodedPNG> decoded =
        decodePNG(reinterpret_cast<const std::uint8_t*>(saved.data()), saved.size());
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->pixels, photo.pixels);
    EXPECT_EQ(picker->dismissals, std::vector<bool>{true});
}

TEST_F(PhotoSavingDelegate, APhotoTakenSidewaysIsSavedUpright)
{
    // Stored turned a quarter, with the EXIF orientation that turns it back.
    const Colour red{255, 0, 0, 255}, green{0, 255, 0, 255}, blue{0, 0, 255, 255}, white{255, 255, 255, 255};
    // Orientation 6 is shown by a quarter turn clockwise: the stored bottom left, red, becomes the
    // top left, and the stored top left, green, the top right.
    const Quadrants upright{red, green, blue, white}, stored{green, white, red, blue};
    JPEGOptions options;
    options.app1 = exifBlock(6);
    const Bytes file = encodeJPEG(32, 64, quadrantPixels(32, 64, stored, 3), options);
    Ref<UIImage> photo = UIImage::imageWithData(NSData::dataWithBytes(file.data(), file.size()));
    ASSERT_NE(photo, nullptr);

    pick(photo);

    const std::string saved = readFile(savedImage());
    std::optional<DecodedPNG> decoded =
        decodePNG(reinterpret_cast<const std::uint8_t*>(saved.data()), saved.size());
    ASSERT_TRUE(decoded);
    // The file stores 32 x 64; the turn swaps the sides, so an image saved unturned fails here
    // before any pixel is indexed.
    ASSERT_EQ(decoded->width, 64);
    ASSERT_EQ(decoded->height, 32);
    // The centres of the four 32 x 16 quadrants, away from the edges where JPEG blurs neighbouring
    // colours. The tolerance of 24 allows for its lossy coding.
    for (int y : {8, 24})
        for (int x : {16, 48}) {
            const Colour& expected = upright.at(x, y, 64, 32);
            const RGBA shown = decoded->pixels[y * 64 + x];
            EXPECT_NEAR(shown.r, expected[0], 24) << x << ", " << y;
            EXPECT_NEAR(shown.g, expected[1], 24) << x << ", " << y;
            EXPECT_NEAR(shown.b, expected[2], 24) << x << ", " << y;
        }
}

TEST_F(PhotoSavingDelegate, TwoPicksLeaveOnlyTheSecondPhoto)
{
    // Different sizes and seeds, so the first photo cannot be mistaken for the second.
    const TestPhoto first = TestPhoto::make(40, 30, 1), second = TestPhoto::make(12, 9, 2);
    pick(first.image);
    pick(second.image);
    const std::string saved = readFile(savedImage());
    std::optional<DecodedPNG> decoded =
        decodePNG(reinterpret_cast<const std::uint8_t*>(saved.data()), saved.size());
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->pixels, second.pixels);
    EXPECT_EQ(filesIn(documents()), std::vector<std::string>{"SavedImage"});
}

TEST_F(PhotoSavingDelegate, SavesInTheDocumentsFolderTheDesktopNames)
{
    // With XDG_CONFIG_HOME unset, the configuration folder is .config under HOME. The Papiere
    // folder is not made here, so saving has to create it.
    std::filesystem::create_directory(home.file(".config"));
    writeFile(home.file(".config/user-dirs.dirs"), "XDG_DOCUMENTS_DIR=\"$HOME/Papiere\"\n");
    pick(TestPhoto::make(4, 4).image);
    EXPECT_TRUE(std::filesystem::is_regular_file(home.file("Papiere/SavedImage")));
    EXPECT_FALSE(std::filesystem::exists(documents()));
}

TEST_F(PhotoSavingDelegate, ACancelClosesThePickerAndSavesNothing)
{
    delegate->imagePickerControllerDidCancel(picker);
    EXPECT_EQ(picker->dismissals, std::vector<bool>{true});
    // The Documents folder itself must be missing: it is made for a save, not for showing or
    // closing a picker.
    EXPECT_FALSE(std::filesystem::exists(documents()));
}

TEST_F(PhotoSavingDelegate, APhotoThatCannotBeEncodedLeavesTheSavedOneAsItIs)
{
    std::filesystem::create_directory(documents());
    writeFile(savedImage(), "the photo saved before");
    // A null image stands for a photo that yields no PNG. The earlier file must survive, and the
    // picker closes regardless.
    pick(nullptr);
    EXPECT_EQ(readFile(savedImage()), "the photo saved before");
    EXPECT_EQ(picker->dismissals, std::vector<bool>{true});
}


TEST_F(PhotoSavingDelegate, AWriteCutShortKeepsTheEarlierPhotoWholeAndSaysWhy)
{
    const TestPhoto first = TestPhoto::make(8, 8, 1);
    pick(first.image);
    const std::string before = readFile(savedImage());
    LogCapture log;
    {
        // The limit lies above the first photo's size, so writing the larger one can begin and
        // then fails partway. The inner scope lifts it before the checks.
        FileSizeLimit limit(before.size() + 100);
        pick(TestPhoto::make(300, 300, 2).image);
    }
    EXPECT_EQ(log.messages(), std::vector<std::string>{"cannot save the photo to " + savedImage() + ": File too large"});
    EXPECT_EQ(readFile(savedImage()), before);
    // The part that was written must be gone as well.
    EXPECT_EQ(filesIn(documents()), std::vector<std::string>{"SavedImage"});
    // One dismissal for each pick: a failed save closes the picker too.
    EXPECT_EQ(picker->dismissals, (std::vector<bool>{true, true}));
}

TEST_F(PhotoSavingDelegate, AFolderWithoutWritePermissionKeepsTheEarlierPhotoWholeAndSaysWhy)
{
    pick(TestPhoto::make(8, 8, 1).image);
    const std::string before = readFile(savedImage());
    // Lets the other user id pass through the home folder, so that the refusal comes from
    // Documents, which is made read-only next. The pick runs in a child process, so changing the
    // user id does not affect the later tests; exit code 2 means that change failed.
    chmod(home.path().c_str(), 0755);
    chmod(documents().c_str(), 0555);
    // Root writes anywhere: the pick runs as a user without rights here.
    EXPECT_EXIT(
        {
            if (getuid() == 0 && setuid(65534) != 0)
                std::_Exit(2);
            pick(TestPhoto::make(8, 8, 2).image);
            std::_Exit(0);
        },
        testing::ExitedWithCode(0), "cannot save the photo to " + savedImage() + ": Permission denied\n");
    EXPECT_EQ(readFile(savedImage()), before);
    EXPECT_EQ(filesIn(documents()), std::vector<std::string>{"SavedImage"});
    // Gives the write permission back, without which an ordinary user could not remove the
    // folder's contents afterwards.
    chmod(documents().c_str(), 0755);
}

TEST_F(PhotoSavingDelegate, WithoutAHomeNothingIsSavedAndOneLineSaysWhy)
{
    // With HOME unset the user database can still supply a home directory, so the test needs a
    // user id that has no entry there, and only root can switch to one.
    if (getuid() != 0)
        GTEST_SKIP() << "needs root to take on a user id that has no passwd entry";
    // Anyone may write here, so the empty folder found at the end is not merely the result of
    // missing permission. The dismissal happens in the child's memory, hence it is reported
    // through the exit code.
    chmod(home.path().c_str(), 0777);
    EXPECT_EXIT(
        {
            environment.set("HOME", std::nullopt);
            if (setuid(54321) != 0 || getpwuid(54321))
                std::_Exit(2);
            pick(TestPhoto::make(8, 8).image);
            std::_Exit(picker->dismissals == std::vector<bool>{true} ? 0 : 1);
        },
        testing::ExitedWithCode(0), "cannot save the photo: there is no Documents folder \\(no home directory\\)\n");
    EXPECT_TRUE(filesIn(home.path()).empty());
}

TEST_F(PhotoSavingDelegate, TearingDownWithoutAPickerGivesUpTheControllerThenTheWindow)
{
    // Dropping these references tears nothing down yet, as the delegate still holds both objects.
    // Releasing the delegate then records the order in which it lets them go.
    window = nullptr;
    controller = nullptr;
    delegate = nullptr;
    EXPECT_EQ(teardowns, (std::vector<std::string>{"view controller", "window"}));
}

TEST_F(PhotoSavingDelegate, TearingDownGivesUpThePickerItMadeLast)
{
    delegate->showImagePicker();
    Ref<UIViewController> shown(controller->modalViewController());
    // Without animation there is no slide to keep the picker alive, and the controller gives it
    // up, so the counts below are exact.
    shown->dismissModalViewControllerAnimated(false);
    window = nullptr;
    controller = nullptr;
    // One reference is the delegate's and one is shown; after the delegate goes, only shown
    // remains.
    EXPECT_EQ(shown->retainCount(), 2u);
    delegate = nullptr;
    EXPECT_EQ(teardowns, (std::vector<std::string>{"view controller", "window"}));
    EXPECT_EQ(shown->retainCount(), 1u);
}

}
