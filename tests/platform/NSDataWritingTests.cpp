#include "Foundation/NSData.h"
#include "Foundation/NSString.h"

#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

Ref<NSData> dataOf(const std::string& text) { return NSData::dataWithBytes(text.data(), text.size()); }
NSString* pathString(const std::string& path) { return NSString::literal(path); }

std::vector<std::string> namesIn(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class DataWriting : public testing::TestWithParam<bool> {
protected:
    bool atomically() const { return GetParam(); }
    ScratchFolder folder;
};

TEST_P(DataWriting, ReplacesTheFileWithExactlyTheBytesAndLeavesNothingElse)
{
    const std::string path = folder / "SavedImage";
    std::string failure;
    ASSERT_TRUE(dataOf(std::string("first\0with a NUL and longer", 26))->writeToFile(pathString(path), atomically(), &failure))
        << failure;
    ASSERT_TRUE(dataOf("second")->writeToFile(pathString(path), atomically(), &failure)) << failure;
    EXPECT_EQ(readTextFile(path), "second");
    EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"SavedImage"});
}

TEST_P(DataWriting, ANewFileGetsTheUsualPermissionsAnExistingOneKeepsItsOwn)
{
    const mode_t previous = umask(027);
    const std::string fresh = folder / "fresh";
    const std::string existing = folder / "existing";
    writeTextFile(existing, "old");
    chmod(existing.c_str(), 0604);
    EXPECT_TRUE(dataOf("new")->writeToFile(pathString(fresh), atomically()));
    EXPECT_TRUE(dataOf("new")->writeToFile(pathString(existing), atomically()));
    umask(previous);
    EXPECT_EQ(std::filesystem::status(fresh).permissions(), std::filesystem::perms(0640));
    EXPECT_EQ(std::filesystem::status(existing).permissions(), std::filesystem::perms(0604));
}

TEST_P(DataWriting, FailsWithTheReasonAndWritesNothingWhereItCannot)
{
    std::filesystem::create_directory(folder.path() / "a folder");
    const struct {
        std::string path;
        std::string reason;
    } cases[] = {
        {folder / "missing/SavedImage", "No such file or directory"},
        {folder / "a folder", "Is a directory"},
        {folder / "a folder/", "Is a directory"},
        {"", "No such file or directory"},
    };
    for (const auto& c : cases) {
        std::string failure;
        EXPECT_FALSE(dataOf("bytes")->writeToFile(pathString(c.path), atomically(), &failure)) << c.path;
        EXPECT_EQ(failure, c.reason) << c.path;
    }
    EXPECT_TRUE(std::filesystem::is_empty(folder.path() / "a folder"));
    EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"a folder"});
}

INSTANTIATE_TEST_SUITE_P(, DataWriting, testing::Bool(),
                         [](const auto& info) { return info.param ? "Atomically" : "Straight"; });

// A limit on file size: the write stops part way, as on a full disk.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &saved_);
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = saved_;
        limited.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previousHandler_);
    }

private:
    rlimit saved_{};
    void (*previousHandler_)(int) = nullptr;
};

TEST(AtomicDataWriting, AWriteCutShortKeepsTheEarlierFileWhole)
{
    ScratchFolder folder;
    const std::string path = folder / "SavedImage";
    writeTextFile(path, "the photo saved before");
    std::string failure;
    bool written;
    {
        FileSizeLimit limit(1000);
        written = dataOf(std::string(4000, 'x'))->writeToFile(pathString(path), true, &failure);
    }
    EXPECT_FALSE(written);
    EXPECT_EQ(failure, "File too large");
    EXPECT_EQ(readTextFile(path), "the photo saved before");
    EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"SavedImage"});
}

TEST(AtomicDataWriting, AFolderWithoutWritePermissionKeepsTheEarlierFileWhole)
{
    ScratchFolder scratch;
    const std::filesystem::path folder = scratch.path() / "Documents";
    const std::string path = (folder / "SavedImage").string();
    writeTextFile(path, "the photo saved before");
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
    EXPECT_EQ(readTextFile(path), "the photo saved before");
    EXPECT_EQ(namesIn(folder), std::vector<std::string>{"SavedImage"});
}

}
