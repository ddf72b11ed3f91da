/*
 * Checks what writing data to a file leaves on disk: contents, permissions, error text and stray
 * files. The parameterised tests run both ways of writing, atomic and straight, against the same
 * expectations. Two further tests cover the promise of atomic writing alone, that a failed write
 * leaves the earlier file whole.
 */
#include "Foundation/NSData.h"
#include "Foundation/NSString.h"

#include "FileSizeLimit.h"
#include "ProgramRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

Ref<NSData> dataOf(const std::string& text) { return NSData::dataWithBytes(text.data(), text.size()); }
NSString* pathString(const std::string& path) { return NSString::literal(path); }


class DataWriting : public testing::TestWithParam<bool> {
protected:
    bool atomically() const { return GetParam(); }
    TemporaryFolder folder;
};

TEST_P(DataWriting, ReplacesTheFileWithExactlyTheBytesAndLeavesNothingElse)
{
    const std::string path = folder.file("SavedImage");
    std::string failure;
    // The length is given because a plain C string would end at the NUL. This text is longer than
    // "second", so any tail not cut off by the next write would show.
    ASSERT_TRUE(dataOf(std::string("first\0with a NUL and longer", 26))->writeToFile(pathString(path), atomically(), &failure))
        << failure;
    ASSERT_TRUE(dataOf("second")->writeToFile(pathString(path), atomically(), &failure)) << failure;
    EXPECT_EQ(readFile(path), "second");
    // A temporary file left behind by the atomic way would appear in this listing.
    EXPECT_EQ(filesIn(folder.path()), std::vector<std::string>{"SavedImage"});
}

TEST_P(DataWriting, ANewFileGetsTheUsualPermissionsAnExistingOneKeepsItsOwn)
{
    // With this mask a new file gets 0666 less 027, which is 0640. The existing file's 0604
    // differs from that, so a file replaced without copying its mode would be noticed. The mask
    // belongs to the whole process and is put back before the checks.
    const mode_t previous = umask(027);
    const std::string fresh = folder.file("fresh");
    const std::string existing = folder.file("existing");
    writeFile(existing, "old");
    chmod(existing.c_str(), 0604);
    EXPECT_TRUE(dataOf("new")->writeToFile(pathString(fresh), atomically()));
    EXPECT_TRUE(dataOf("new")->writeToFile(pathString(existing), atomically()));
    umask(previous);
    EXPECT_EQ(std::filesystem::status(fresh).permissions(), std::filesystem::perms(0640));
    EXPECT_EQ(std::filesystem::status(existing).permissions(), std::filesystem::perms(0604));
}

TEST_P(DataWriting, FailsWithTheReasonAndWritesNothingWhereItCannot)
{
    std::filesystem::create_directory(folder.file("a folder"));
    const struct {
        std::string path;
        std::string reason;
    } cases[] = {
        {folder.file("missing/SavedImage"), "No such file or directory"},
        {folder.file("a folder"), "Is a directory"},
        {folder.file("a folder/"), "Is a directory"},
        {"", "No such file or directory"},
    };
    for (const auto& c : cases) {
        std::string failure;
        EXPECT_FALSE(dataOf("bytes")->writeToFile(pathString(c.path), atomically(), &failure)) << c.path;
        EXPECT_EQ(failure, c.reason) << c.path;
    }
    // Neither a refused write into the folder's place nor one beside it may leave a file behind.
    EXPECT_TRUE(std::filesystem::is_empty(folder.file("a folder")));
    EXPECT_EQ(filesIn(folder.path()), std::vector<std::string>{"a folder"});
}

INSTANTIATE_TEST_SUITE_P(, DataWriting, testing::Bool(),
                         [](const auto& info) { return info.param ? "Atomically" : "Straight"; });


TEST(AtomicDataWriting, AWriteCutShortKeepsTheEarlierFileWhole)
{
    TemporaryFolder folder;
    const std::string path = folder.file("SavedImage");
    writeFile(path, "the photo saved before");
    std::string failure;
    bool written;
    {
        // The limit lies below the 4000 bytes to write, so the write fails partway. The inner
        // scope ends the limit before the results are checked.
        FileSizeLimit limit(1000);
        written = dataOf(std::string(4000, 'x'))->writeToFile(pathString(path), true, &failure);
    }
    EXPECT_FALSE(written);
    EXPECT_EQ(failure, "File too large");
    EXPECT_EQ(readFile(path), "the photo saved before");
    EXPECT_EQ(filesIn(folder.path()), std::vector<std::string>{"SavedImage"});
}

// The write runs in a child process, as dropping root by setuid cannot be undone. Its exit code
// carries the result: 0 for the expected refusal, 1 for any other outcome, 2 if the user could not
// be changed. Leaving by _Exit skips destructors, so the child does not remove the folder that the
// parent still checks.
TEST(AtomicDataWriting, AFolderWithoutWritePermissionKeepsTheEarlierFileWhole)
{
    TemporaryFolder scratch;
    const std::string folder = scratch.file("Documents");
    const std::string path = folder + "/SavedImage";
    std::filesystem::create_directory(folder);
    writeFile(path, "the photo saved before");
    // The other user must be able to pass through the outer folder, or the refusal would not come
    // from Documents itself.
    chmod(scratch.path().c_str(), 0755);
    chmod(folder.c_str(), 0555);
    // Root writes anywhere: the write runs as a user without rights here.
    EXPECT_EXIT(
        {
            if (getuid() == 0 && setuid(65534) != 0)
                std::_Exit(2);
            std::string failure;
            const bool written = dataOf("new photo")->writeToFile(pathString(path), true, &failure);
            std::_Exit(!written && failure == "Permission denied" ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
    EXPECT_EQ(readFile(path), "the photo saved before");
    EXPECT_EQ(filesIn(folder), std::vector<std::string>{"SavedImage"});
    // Removing a file needs write permission on its folder, so this is given back before the
    // scratch folder is cleaned up.
    chmod(folder.c_str(), 0755);
}

}
