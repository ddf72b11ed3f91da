// The photo-saving program as a user runs it, headless.

#include "ProgramRun.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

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
    writeFile(own, "{}");

    const ProgramRun run = ProgramRun::of(copy, {"--headless", "--run-for", "0.1"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.errors.find("pelorin-photosaving: " + own + ": "), std::string::npos) << run.errors;
}

TEST(PhotoSavingProgram, ItsButtonOpensThePickerThroughTheDelegate)
{
    TemporaryFolder folder;
    const std::string script = folder.file("script.txt");
    // A tap on "Save Photo" (110, 423, 100 x 37).
    writeFile(script, "0.5 down f 160 440\n0.6 up f 160 440\n1.0 quit\n");
    const ProgramRun run = ProgramRun::of(photoSaving, {"--headless", "--script", script},
                                          {"HOME=" + folder.path(), "XDG_CONFIG_HOME"});
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_TRUE(run.logMessages.empty()) << run.errors;
}

}
