// The photo-saving program as a user runs it, headless.

#include "PNGDecoding.h"
#include "PNGImage.h"
#include "ProgramRun.h"
#include "TestPhoto.h"

#include "Foundation/NSData.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>

namespace {

// Runs the photo-saving binary headless and judges it by exit status, standard error and the files
// it leaves. One test copies the binary into a temporary folder to learn which MainWindow.json it
// reads. The fixture lays out a photo folder and a home, and its play writes a tap script and
// returns the finished run. The picker test plays twice in the same folder, and the cancelled run
// has to come first, because it must find no saved image.
const std::string photoSaving = PELORIN_PHOTOSAVING_PROGRAM;

TEST(PhotoSavingProgram, ReadsTheDescriptionInItsOwnResourceFolderFirst)
{
    TemporaryFolder folder;
    const std::string copy = folder.file("pelorin-photosaving");
    std::filesystem::copy_file(photoSaving, copy);
    std::filesystem::copy_file(std::filesystem::path(photoSaving).parent_path() / "MainWindow.json",
                               folder.file("MainWindow.json"));
    std::filesystem::create_directory(folder.file("pelorin-photosaving.resources"));
    const std::string own = folder.file("pelorin-photosaving.resources/MainWindow.json");
    // An empty object cannot start the program, so a failure that names this path shows that this
    // file was read and not the one beside the binary.
    writeFile(own, "{}");

    const ProgramRun run = ProgramRun::of(copy, {"--headless", "--run-for", "0.1"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.errors.find("pelorin-photosaving: " + own + ": "), std::string::npos) << run.errors;
}

// A library of one photo, a home without Documents, and a script that taps
// "Save Photo" (110, 423, 100 x 37), then picks or cancels.
class PhotoSavingRun : public testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(folder.file("home"));
        std::filesystem::create_directories(folder.file("photos"));
        Ref<NSData> file = UIImagePNGRepresentation(photo.image);
        // The length is passed along because PNG data contains zero bytes, which would cut a plain
        // C string short.
        writeFile(folder.file("photos/photo.png"),
                  std::string(reinterpret_cast<const char*>(file->bytes()), file->length()));
    }

    // `after` is script lines between the picker's work and the capture.
    ProgramRun play(const std::string& inThePicker, const std::string& capture, const std::string& after = "")
    {
        const std::string script = folder.file("script.txt");
        writeFile(script, "0.5 down f 160 440\n0.55 up f 160 440\n1.0 " + inThePicker + "\n" + after + "2.0 capture " +
                              capture + "\n2.1 quit\n");
        return ProgramRun::of(photoSaving, {"--headless", "--script", script, "--photos", folder.file("photos")},
                              {"HOME=" + folder.file("home"), "XDG_CONFIG_HOME", "XDG_CACHE_HOME=" + folder.file("cache")});
    }
    std::string savedImage() const { return folder.file("home/Documents/SavedImage"); }

    TemporaryFolder folder;
    const TestPhoto photo = TestPhoto::make(48, 36, 3);
};

TEST_F(PhotoSavingRun, APhotoPickedInTheLibraryIsSavedAndTheCubeStaysBare)
{
    const ProgramRun cancelled = play("cancel", folder.file("cancelled.png"));
    ASSERT_EQ(cancelled.status, 0) << cancelled.errors;
    EXPECT_FALSE(std::filesystem::exists(savedImage()));

    const ProgramRun picked = play("pick photo.png", folder.file("picked.png"));
    ASSERT_EQ(picked.status, 0) << picked.errors;
    EXPECT_TRUE(picked.logMessages.empty()) << picked.errors;
    // The home started without Documents, so the program has to create it, and the exact listing
    // also rules out a leftover temporary file.
    EXPECT_EQ(filesIn(folder.file("home/Documents")), std::vector<std::string>{"SavedImage"});
    const std::string saved = readFile(savedImage());
    std::optional<DecodedPNG> decoded = decodePNG(reinterpret_cast<const std::uint8_t*>(saved.data()), saved.size());
    ASSERT_TRUE(decoded);
    // Pixels are compared, not file bytes, since the same picture can be encoded as PNG in more
    // than one way.
    EXPECT_EQ(decoded->pixels, photo.pixels);
    // The picker has gone, and the cube shows what it showed after a cancel.
    EXPECT_EQ(readFile(folder.file("picked.png")), readFile(folder.file("cancelled.png")));
}

// SavedImage is a folder: the write fails. The alert shows once the picker
// has gone (1.0 + its 1/3 s slide); the OK button is at (29, 269, 262 x 42).
TEST_F(PhotoSavingRun, AFailedSaveShowsAnAlertThatTakesTouchesUntilOKIsTapped)
{
    std::filesystem::create_directories(savedImage());
    const ProgramRun cancelled = play("cancel", folder.file("cancelled.png"));
    ASSERT_EQ(cancelled.status, 0) << cancelled.errors;

    const ProgramRun alerted = play("pick photo.png", folder.file("alerted.png"));
    ASSERT_EQ(alerted.status, 0) << alerted.errors;
    EXPECT_EQ(alerted.logMessages,
              std::vector<std::string>{"cannot save the photo to " + savedImage() + ": Is a directory"});
    std::optional<PNGImage> shown = PNGImage::read(folder.file("alerted.png"));
    std::optional<PNGImage> bare = PNGImage::read(folder.file("cancelled.png"));
    ASSERT_TRUE(shown && bare);
    // The panel's dark blue in the middle, above the button; the rest dimmed.
    const RGBA panel = shown->at(40, 200);
    EXPECT_GT(panel.b, panel.r + 30) << int(panel.r) << " " << int(panel.g) << " " << int(panel.b);
    EXPECT_LT(shown->at(160, 440).r, bare->at(160, 440).r) << "the Save Photo button, dimmed";

    // A flick over the dimmed cube does nothing; OK takes the alert away.
    const ProgramRun dismissed = play("pick photo.png", folder.file("dismissed.png"),
                                      "1.5 down g 60 60\n1.55 move g 200 120\n1.6 up g 260 140\n"
                                      "1.7 down f 160 296\n1.75 up f 160 296\n");
    ASSERT_EQ(dismissed.status, 0) << dismissed.errors;
    EXPECT_EQ(readFile(folder.file("dismissed.png")), readFile(folder.file("cancelled.png")));
    EXPECT_TRUE(std::filesystem::is_directory(savedImage()));
}

}
