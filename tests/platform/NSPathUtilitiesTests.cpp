/*
 * Checks which folders NSSearchPathForDirectoriesInDomains gives for a user's documents and
 * pictures, and what NSHomeDirectory answers. The fixture points HOME at a temporary folder, so
 * the answers come from the user-dirs.dirs file a test writes there and not from the account
 * running it. A table of file contents goes through one parameterized test; further tests cover
 * where the file is looked for and a HOME that is not absolute. The last test needs a user without
 * any home, so it gives up root in a child process.
 */
#include "Foundation/NSPathUtilities.h"

#include "ScopedEnvironment.h"
#include "ProgramRun.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <pwd.h>
#include <unistd.h>

namespace {

using namespace std::string_literals;

std::vector<std::string> searchPaths(NSSearchPathDirectory directory, bool expandTilde = true)
{
    std::vector<std::string> paths;
    Ref<NSArray<NSString>> found = NSSearchPathForDirectoriesInDomains(directory, NSUserDomainMask, expandTilde);
    for (const Ref<NSString>& path : *found)
        paths.push_back(path->UTF8String());
    return paths;
}

class UserFolders : public testing::Test {
protected:
    void SetUp() override
    {
        environment.set("HOME", home.path());
        // Without this variable the file is looked for in .config under HOME, where writeUserDirs
        // puts it; a value from the surrounding session would lead elsewhere.
        environment.set("XDG_CONFIG_HOME", std::nullopt);
    }
    void writeUserDirs(const std::string& text)
    {
        std::filesystem::create_directory(home.file(".config"));
        writeFile(home.file(".config/user-dirs.dirs"), text);
    }
    // Joins without adding a slash, so rest is either empty, for the home folder itself, or begins
    // with '/'.
    std::string inHome(const std::string& rest) const { return home.path() + rest; }

    // Members are destroyed in reverse order, so environment goes first, while the folder that
    // HOME names is still there.
    TemporaryFolder home;
    ScopedEnvironment environment;
};

struct UserDirsCase {
    const char* name;
    std::optional<std::string> file;   // none: no user-dirs.dirs at all
    std::string documents;             // "~" stands for the home directory
    std::string pictures;
};

// Names become test names, so they must be unique and hold no spaces or punctuation. The last text
// carries the s suffix because it contains a NUL byte: converted from a plain literal, the string
// would end at that byte.
const UserDirsCase userDirsCases[] = {
    {"NoFileGivesTheConventionalFolders", std::nullopt, "~/Documents", "~/Pictures"},
    {"FoldersUnderHome", "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\nXDG_PICTURES_DIR=\"$HOME/Bilder\"\n",
     "~/Dokumente", "~/Bilder"},
    {"AbsoluteFolderAndAnUnsetOne", "XDG_DOCUMENTS_DIR=\"/srv/papers\"\n", "/srv/papers", "~/Pictures"},
    {"HomeItself", "XDG_PICTURES_DIR=\"$HOME\"\n", "~/Documents", "~"},
    {"CommentsBlankLinesIndentAndCRLF",
     "# XDG_DOCUMENTS_DIR=\"/commented\"\r\n\r\n   XDG_DOCUMENTS_DIR=\"$HOME/Papers\"  # mine\r\n", "~/Papers",
     "~/Pictures"},
    {"TheLastLineForAKeyCounts", "XDG_DOCUMENTS_DIR=\"/first\"\nXDG_DOCUMENTS_DIR=\"/second\"\n", "/second",
     "~/Pictures"},
    {"ShellEscapes", "XDG_DOCUMENTS_DIR=\"$HOME/My \\\"Docs\\\" \\$1 \\\\ \\n\"\n", "~/My \"Docs\" $1 \\ \\n",
     "~/Pictures"},
    {"MalformedLinesLeaveTheGoodOne",
     "XDG_DOCUMENTS_DIR=\"$HOME/Good\"\n"
     "XDG_DOCUMENTS_DIR=$HOME/unquoted\n"
     "XDG_DOCUMENTS_DIR=\"relative/path\"\n"
     "XDG_DOCUMENTS_DIR=\"~/tilde\"\n"
     "XDG_DOCUMENTS_DIR=\"$HOME/$(touch pwned)\"\n"
     "XDG_DOCUMENTS_DIR=\"/`touch pwned`\"\n"
     "XDG_DOCUMENTS_DIR=\"$HOMEWORK/x\"\n"
     "XDG_DOCUMENTS_DIR=\"/no/closing/quote\n"
     "XDG_DOCUMENTS_DIR=\"/trailing\" words\n"
     "XDG_DOCUMENTS_DIR=\"\"\n"
     "XDG_DOCUMENTS_DIR =\"/spaced\"\n"
     "XDG_DOCUMENTS_DIRS=\"/other/key\"\n"
     "export XDG_DOCUMENTS_DIR=\"/exported\"\n"
     "XDG_PICTURES_DIR=\"/with\0nul\"\n"s,
     "~/Good", "~/Pictures"},
};

class UserDirsFile : public UserFolders, public testing::WithParamInterface<UserDirsCase> {};

TEST_P(UserDirsFile, GivesTheFolderItSetsOrTheConventionalOne)
{
    const UserDirsCase& c = GetParam();
    if (c.file)
        writeUserDirs(*c.file);
    auto expanded = [&](const std::string& path) { return path.starts_with("~") ? inHome(path.substr(1)) : path; };
    EXPECT_EQ(searchPaths(NSDocumentDirectory), std::vector<std::string>{expanded(c.documents)});
    EXPECT_EQ(searchPaths(NSPicturesDirectory), std::vector<std::string>{expanded(c.pictures)});
    // Unexpanded, a folder under home comes back with a tilde even though the file spells it
    // $HOME: "$HOME/Dokumente" gives "~/Dokumente", while "/srv/papers" is the same either way.
    EXPECT_EQ(searchPaths(NSDocumentDirectory, false), std::vector<std::string>{c.documents});
}

INSTANTIATE_TEST_SUITE_P(Contents, UserDirsFile, testing::ValuesIn(userDirsCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(UserFolders, ReadsTheFileInAnAbsoluteConfigHomeOnly)
{
    writeUserDirs("XDG_DOCUMENTS_DIR=\"/from/dot/config\"\n");
    TemporaryFolder config;
    writeFile(config.file("user-dirs.dirs"), "XDG_DOCUMENTS_DIR=\"/from/config/home\"\n");

    environment.set("XDG_CONFIG_HOME", config.path());
    EXPECT_EQ(searchPaths(NSDocumentDirectory), std::vector<std::string>{"/from/config/home"});
    // A relative value is passed over, and the file under HOME counts again. The two files name
    // different folders, so the answer tells which one was read.
    environment.set("XDG_CONFIG_HOME", "relative/config");
    EXPECT_EQ(searchPaths(NSDocumentDirectory), std::vector<std::string>{"/from/dot/config"});
}

TEST_F(UserFolders, HomeIsTheVariableWhenAbsoluteOtherwiseThePasswdEntry)
{
    EXPECT_EQ(NSHomeDirectory()->UTF8String(), home.path());

    const passwd* entry = getpwuid(getuid());
    ASSERT_NE(entry, nullptr);
    for (const std::optional<std::string>& value : {std::optional<std::string>(), std::optional<std::string>(""),
                                                    std::optional<std::string>("relative")}) {
        environment.set("HOME", value);
        EXPECT_EQ(NSHomeDirectory()->UTF8String(), entry->pw_dir);
        EXPECT_EQ(searchPaths(NSDocumentDirectory, false), std::vector<std::string>{"~/Documents"});
    }
}

TEST(UserFoldersWithoutHome, AreNone)
{
    if (getuid() != 0)
        GTEST_SKIP() << "needs root to take on a user id that has no passwd entry";
    // The statement runs in a child process, so the lost HOME and user id do not reach the other
    // tests. Exit code 2 means the user could not be taken on, 1 a wrong answer.
    EXPECT_EXIT(
        {
            unsetenv("HOME");
            if (setuid(54321) != 0 || getpwuid(54321))
                std::_Exit(2);
            const bool none = NSHomeDirectory()->UTF8String().empty() &&
                              NSSearchPathForDirectoriesInDomains(NSDocumentDirectory, NSUserDomainMask, true)->count() == 0;
            std::_Exit(none ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

}
