// Every file the program writes goes through StagedFile: whatever fails, the
// target keeps what it held, no temporary is left beside it, and the failure
// says the system's reason.

#include "Foundation/NSData.h"
#include "Foundation/NSString.h"
#include "Foundation/StagedFile.h"
#include "Photos/ThumbnailCache.h"
#include "QuartzCore/CARenderer.h"

#include "FileSizeLimit.h"
#include "ProgramRun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// One of the program's writers, writing a file of a few kilobytes into the folder.
struct Writer {
    const char* name;
    // Gives the path that write will replace, so the fixture can put old contents there first.
    // Both members take only the folder, so the two must settle on the same file name by
    // themselves.
    std::string (*target)(const std::string& folder);
    bool (*write)(const std::string& folder, std::string& failure);
};

// GoogleTest finds this by the argument's namespace and prints the name where it would otherwise
// dump the struct's bytes.
void PrintTo(const Writer& writer, std::ostream* os)
{
    *os << writer.name;
}

// Nothing creates a file at this path. The target and write entries share this one photo, so both
// arrive at the same name in the cache.
const photos::Photo thumbnailed{"/photos/p.png", 1'600'000'000, 0};

const Writer writers[] = {
    {"StagedFile", [](const std::string& folder) { return folder + "/file"; },
     [](const std::string& folder, std::string& failure) {
         // 4000 bytes lie well above the 64-byte limit that cuts the write short and the 100-byte
         // floor that tells new contents from old.
         const std::string bytes(4000, 'x');
         return StagedFile::writeFile(folder + "/file", bytes.data(), bytes.size(), failure);
     }},
    {"NSData", [](const std::string& folder) { return folder + "/SavedImage"; },
     [](const std::string& folder, std::string& failure) {
         const std::string bytes(4000, 'x');
         return NSData::dataWithBytes(bytes.data(), bytes.size())
             ->writeToFile(NSString::literal(folder + "/SavedImage"), true, &failure);
     }},
    {"Capture", [](const std::string& folder) { return folder + "/screen.png"; },
     [](const std::string& folder, std::string& failure) {
         CARenderer renderer;
         renderer.render(nullptr, 64, 64);
         return renderer.writePNG(folder + "/screen.png", failure);
     }},
    {"Thumbnail", [](const std::string& folder) { return photos::ThumbnailCache(folder).pathFor(thumbnailed); },
     [](const std::string& folder, std::string& failure) {
         std::vector<std::uint32_t> pixels(32 * 32);
         // The multiplication scatters the colours so that PNG compression cannot shrink the image
         // below the 64-byte limit. Pixel 1 gives 0x9E3779B1, shifted to 0x9E3779, and so
         // 0xFF9E3779; the OR keeps every pixel opaque whatever the higher bits hold.
         for (std::size_t i = 0; i < pixels.size(); ++i)
             pixels[i] = 0xFF000000u | static_cast<std::uint32_t>(i * 2654435761u >> 8);
         return photos::ThumbnailCache(folder).write(thumbnailed, photos::Thumbnail{32, 32, pixels}, failure);
     }},
};

class EveryWriter : public testing::TestWithParam<Writer> {
protected:
    void SetUp() override
    {
        target = GetParam().target(folder.path());
        writeFile(target, "what was there before");
    }
    // Compares the whole listing, not just the target, because a forgotten temporary would show up
    // as a second name.
    void expectTargetUntouched()
    {
        EXPECT_EQ(readFile(target), "what was there before");
        EXPECT_EQ(filesIn(folder.path()), std::vector<std::string>{std::filesystem::path(target).filename()});
    }

    TemporaryFolder folder;
    std::string target;
};

TEST_P(EveryWriter, ReplacesTheTargetWholeAndLeavesNothingBeside)
{
    std::string failure;
    ASSERT_TRUE(GetParam().write(folder.path(), failure)) << failure;
    // The old contents are 21 bytes, so a size above 100 can only come from the writer.
    EXPECT_GT(std::filesystem::file_size(target), 100u);
    EXPECT_EQ(filesIn(folder.path()), std::vector<std::string>{std::filesystem::path(target).filename()});
}

TEST_P(EveryWriter, AWriteCutShortKeepsTheTargetAndSaysWhy)
{
    std::string failure;
    // Declared outside the block so that the limit covers the write alone and is gone before the
    // checks run and report.
    bool written;
    {
        FileSizeLimit limit(64);   // as a full disk would
        written = GetParam().write(folder.path(), failure);
    }
    EXPECT_FALSE(written);
    // Only the ending is compared, which leaves each writer free to put its own words before the
    // system's reason.
    EXPECT_TRUE(failure.ends_with("File too large")) << failure;
    expectTargetUntouched();
}

TEST_P(EveryWriter, AFolderWithoutWritePermissionKeepsTheTargetAndSaysWhy)
{
    // Other users may enter and list the folder but not create files in it. The write runs in a
    // child process, so giving up root there leaves the parent's rights alone. The child exits
    // with 2 if it cannot change user and with 1 if the write succeeds or gives another reason.
    chmod(folder.path().c_str(), 0755);
    // Root writes anywhere: the write runs as a user without rights here.
    EXPECT_EXIT(
        {
            if (getuid() == 0 && setuid(65534) != 0)
                std::_Exit(2);
            std::string failure;
            const bool written = GetParam().write(folder.path(), failure);
            std::_Exit(!written && failure.ends_with("Permission denied") ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
    expectTargetUntouched();
}

// The prefix is empty, so the writer's name alone tells the tests apart; names must be unique and
// fit for a test name.
INSTANTIATE_TEST_SUITE_P(, EveryWriter, testing::ValuesIn(writers),
                         [](const testing::TestParamInfo<Writer>& info) { return info.param.name; });

// Fails a write, a patch and a commit in turn. Each StagedFile is still alive when the folder is
// listed, so the removal must come from the failing step and not from the destructor.
TEST(StagedFile, AFailedStepRemovesTheTemporaryAtOnce)
{
    TemporaryFolder folder;
    const std::string target = folder.file("recording.png");
    std::string failure;

    std::unique_ptr<StagedFile> cut = StagedFile::create(target, failure);
    ASSERT_TRUE(cut) << failure;
    {
        FileSizeLimit limit(1000);
        const std::string frame(300 * 1024, 'f');   // past the buffer: written at once
        EXPECT_FALSE(cut->write(frame.data(), frame.size()));
    }
    EXPECT_EQ(cut->failure(), "File too large");
    EXPECT_TRUE(filesIn(folder.path()).empty());
    // The limit is lifted by now, yet four bytes are still refused: one failed step ends the whole
    // staging, and commit has nothing left to rename.
    EXPECT_FALSE(cut->write("more", 4));
    EXPECT_FALSE(cut->commit());

    std::unique_ptr<StagedFile> patched = StagedFile::create(target, failure);
    ASSERT_TRUE(patched) << failure;
    ASSERT_TRUE(patched->write("header", 6));
    // Four bytes at offset 4 would end at 8, past the 6 written so far. writeAt only patches what
    // is already there and does not extend the file.
    EXPECT_FALSE(patched->writeAt(4, "past", 4));
    EXPECT_EQ(patched->failure(), "Invalid argument");
    EXPECT_TRUE(filesIn(folder.path()).empty());

    // The rename is the step that fails: a folder took the target's name meanwhile.
    std::unique_ptr<StagedFile> renamed = StagedFile::create(target, failure);
    ASSERT_TRUE(renamed) << failure;
    ASSERT_TRUE(renamed->write("whole", 5));
    // Made after staging began, so that create and write succeed and only the rename meets the
    // folder. The file inside shows that the folder is not replaced.
    std::filesystem::create_directory(target);
    writeFile(target + "/inside", "kept");
    EXPECT_FALSE(renamed->commit());
    EXPECT_EQ(renamed->failure(), "Is a directory");
    EXPECT_EQ(filesIn(folder.path()), std::vector<std::string>{"recording.png"});
    EXPECT_EQ(readFile(target + "/inside"), "kept");
}

TEST(StagedFile, TwoAtOnceForOneTargetEachStageApartAndTheLastCommittedStays)
{
    TemporaryFolder folder;
    const std::string target = folder.file("out");
    std::string failure;
    std::unique_ptr<StagedFile> first = StagedFile::create(target, failure);
    std::unique_ptr<StagedFile> second = StagedFile::create(target, failure);
    ASSERT_TRUE(first && second) << failure;
    EXPECT_EQ(filesIn(folder.path()).size(), 2u);
    // Committed in the opposite order to creation, so that finding "first" at the end proves that
    // the last commit decides, not the last create.
    ASSERT_TRUE(second->write("second", 6) && second->commit());
    ASSERT_TRUE(first->write("first", 5) && first->commit());
    EXPECT_EQ(readFile(target), "first");
    EXPECT_EQ(filesIn(folder.path()), std::vector<std::string>{"out"});
}

TEST(StagedFile, PermissionsGivenHoldPastTheReplacedFileAndTheUmask)
{
    TemporaryFolder folder;
    const std::string target = folder.file("thumbnail.png");
    writeFile(target, "old");
    chmod(target.c_str(), 0644);
    // This umask would turn 0640 into 0600, and the replaced file has 0644, so a result of 0640
    // can come from neither. The umask belongs to the whole process and is put back before the
    // first assertion that could leave the test.
    const mode_t previous = umask(077);
    std::string failure;
    const bool written = StagedFile::writeFile(target, "new", 3, failure, {.durable = false, .permissions = 0640});
    umask(previous);
    ASSERT_TRUE(written) << failure;
    EXPECT_EQ(std::filesystem::status(target).permissions(), std::filesystem::perms(0640));
    EXPECT_EQ(readFile(target), "new");
}

}
