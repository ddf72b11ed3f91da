// The photo library read from a folder: its albums, their photos in order,
// and what is left out.

#include "LogCapture.h"
#include "PhotoFiles.h"
#include "Photos/NameOrder.h"
#include "Photos/PhotoLibrary.h"
#include "ProgramRun.h"
#include "ScopedEnvironment.h"
#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct LibraryFile {
    std::string path;         // in the library's folder; a trailing '/' makes a folder
    std::string content;      // "photo", "-> target" for a symbolic link, "fifo", or bytes written as they are
    std::time_t modified = 1'700'000'000;
};

struct ExpectedAlbum {
    std::string name;         // "" for the library folder's own name
    std::vector<std::string> photos;   // paths in the library's folder, in order
};

struct LibraryCase {
    const char* name;
    std::vector<LibraryFile> files;
    std::vector<ExpectedAlbum> albums;
    std::vector<std::string> leftOut;   // files named in the log, in any order, each as "file" or "file: why"
};

void PrintTo(const LibraryCase& c, std::ostream* os)
{
    *os << c.name;
}

class PhotoLibraryReading : public testing::TestWithParam<LibraryCase> {};

TEST_P(PhotoLibraryReading, ListsAlbumsAndPhotosAndLeavesOutWhatIsNoPhoto)
{
    ScratchFolder scratch;
    const std::string folder = scratch / "Pictures";
    std::filesystem::create_directories(folder);
    for (const LibraryFile& file : GetParam().files) {
        const std::string path = folder + "/" + file.path;
        if (file.path.back() == '/')
            std::filesystem::create_directories(path);
        else if (file.content == "photo")
            writePhoto(path, {200, 10, 10}, file.modified);
        else if (file.content.rfind("-> ", 0) == 0)
            std::filesystem::create_symlink(file.content.substr(3), path);
        else if (file.content == "fifo")
            ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
        else
            writeTextFile(path, file.content);
    }

    LogCapture log;
    const photos::Library library = photos::readLibrary(folder);
    const std::vector<std::string>& messages = log.messages();

    ASSERT_EQ(library.albums.size(), GetParam().albums.size());
    for (std::size_t i = 0; i < library.albums.size(); ++i) {
        const ExpectedAlbum& expected = GetParam().albums[i];
        const photos::Album& album = library.albums[i];
        EXPECT_EQ(album.name, expected.name.empty() ? "Pictures" : expected.name);
        std::vector<std::string> photos;
        for (const photos::Photo& photo : album.photos)
            photos.push_back(photo.path.substr(folder.size() + 1));
        EXPECT_EQ(photos, expected.photos) << "album " << album.name;
    }
    ASSERT_EQ(messages.size(), GetParam().leftOut.size()) << log.text();
    for (const std::string& expected : GetParam().leftOut) {
        const std::size_t colon = expected.find(": ");
        const std::string file = expected.substr(0, colon);
        const std::string why = colon == std::string::npos ? std::string() : expected.substr(colon + 2);
        const std::string prefix = folder + "/" + file + ": left out of the photo library: ";
        EXPECT_TRUE(std::any_of(messages.begin(), messages.end(), [&](const std::string& m) {
            return m.rfind(prefix, 0) == 0 && m.size() > prefix.size() && (why.empty() || m == prefix + why);
        })) << "no line for " << expected << " in\n" << log.text();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Libraries, PhotoLibraryReading,
    testing::Values(
        LibraryCase{"EmptyFolderIsOneEmptyAlbum", {}, {{"", {}}}, {}},
        LibraryCase{"NewestFirstAndTiesByName",
                    {{"b.png", "photo", 100}, {"old.png", "photo", 50}, {"a.png", "photo", 100}, {"new.png", "photo", 200}},
                    {{"", {"new.png", "a.png", "b.png", "old.png"}}},
                    {}},
        LibraryCase{"FoldersInsideAreAlbumsInTheOrderOfTheirNames",
                    {{"top.png", "photo"}, {"zoo/z.png", "photo"}, {"Beach/b.png", "photo"}, {"attic/", ""},
                     {"2020/", ""}, {"10/", ""}, {"9/", ""}},
                    {{"", {"top.png"}}, {"9", {}}, {"10", {}}, {"2020", {}}, {"attic", {}}, {"Beach", {"Beach/b.png"}},
                     {"zoo", {"zoo/z.png"}}},
                    {}},
        LibraryCase{"OnlyOneLevelOfFolders",
                    {{"trip/day1/deep.png", "photo"}, {"trip/t.png", "photo"}},
                    {{"", {}}, {"trip", {"trip/t.png"}}},
                    {}},
        LibraryCase{"HiddenFilesAndFoldersAreNotLooked", {{".hidden.png", "photo"}, {".thumbnails/x.png", "photo"}},
                    {{"", {}}}, {}},
        LibraryCase{"FilesThatAreNoPhotosAreLeftOutWithALine",
                    {{"notes.txt", "shopping list"},
                     {"fake.jpg", "\xFF\xD8\xFF"},
                     {"broken.png", std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16)},
                     {"ok.png", "photo"},
                     {"Album/empty.png", ""},
                     {"large.bin", std::string(300 * 1024, 'x')}},
                    {{"", {"ok.png"}}, {"Album", {}}},
                    {"notes.txt", "fake.jpg", "broken.png", "Album/empty.png", "large.bin"}},
        LibraryCase{"NamesAreLoggedWithTheirControlCharactersEscaped",
                    {{"bad\nname.jpg", "junk"}, {"bad\x1b[31mred.jpg", "junk"}, {"Tab\tbed/", ""}, {"Tab\tbed/x", "junk"}},
                    {{"", {}}, {"Tab\tbed", {}}},
                    {"bad\\x0aname.jpg", "bad\\x1b[31mred.jpg", "Tab\\x09bed/x"}},
        LibraryCase{"LinksAreFollowedAndThoseThatLeadNowhereAreLeftOutWithALine",
                    {{"good.png", "photo"},
                     {"alias.png", "-> good.png"},
                     {"dangling.jpg", "-> /nonexistent"},
                     {"loop1.jpg", "-> loop2.jpg"},
                     {"loop2.jpg", "-> loop1.jpg"},
                     {"Trip/t.png", "photo"},
                     {"Linked trip", "-> Trip"},
                     {"Nowhere", "-> Gone"},
                     {"pipe.jpg", "fifo"}},
                    {{"", {"alias.png", "good.png"}}, {"Linked trip", {"Linked trip/t.png"}}, {"Trip", {"Trip/t.png"}}},
                    {"dangling.jpg: No such file or directory", "loop1.jpg: Too many levels of symbolic links",
                     "loop2.jpg: Too many levels of symbolic links", "Nowhere: No such file or directory",
                     "pipe.jpg: not a file or a folder"}}),
    [](const testing::TestParamInfo<LibraryCase>& info) { return info.param.name; });

TEST(PhotoLibraryReading, AMissingFolderIsAnEmptyLibraryAndNoError)
{
    ScratchFolder scratch;
    LogCapture log;
    const photos::Library library = photos::readLibrary(scratch / "nowhere");
    ASSERT_EQ(library.albums.size(), 1u);
    EXPECT_EQ(library.albums[0].name, "nowhere");
    EXPECT_TRUE(library.albums[0].photos.empty());
    EXPECT_TRUE(log.messages().empty());
}

// A locale with a collation of its own: the system's, or else made from the
// system's locale definitions for the run of the tests.
std::locale localeNamed(const std::string& name)
{
    try {
        return std::locale(name);
    } catch (const std::runtime_error&) {
    }
    static ScratchFolder made;
    const std::string language = name.substr(0, name.find('.'));
    if (!std::filesystem::exists(made / name)) {
        const ProgramRun run = ProgramRun::of("/usr/bin/localedef", {"-i", language, "-f", "UTF-8", made / name});
        EXPECT_EQ(run.status, 0) << "cannot make the locale " << name << ": " << run.errors;
    }
    ScopedEnvironment environment;
    environment.set("LOCPATH", made.path().string());
    return std::locale(name);
}

struct NameOrderCase {
    const char* name;
    const char* locale;
    std::vector<std::string> names;   // in their order
};

void PrintTo(const NameOrderCase& c, std::ostream* os)
{
    *os << c.name;
}

class NameOrdering : public testing::TestWithParam<NameOrderCase> {};

TEST_P(NameOrdering, SortsAsAFileManagerListsThemAndNoTwoNamesTie)
{
    const photos::NameOrder order(localeNamed(GetParam().locale));
    const std::vector<std::string>& expected = GetParam().names;
    std::vector<std::string> names(expected.rbegin(), expected.rend());
    std::rotate(names.begin(), names.begin() + static_cast<std::ptrdiff_t>(names.size() / 2), names.end());
    std::sort(names.begin(), names.end(), order);
    EXPECT_EQ(names, expected);
    for (const std::string& a : expected)
        for (const std::string& b : expected)
            EXPECT_EQ(order(a, b) + order(b, a), a == b ? 0 : 1) << a << " and " << b;
}

INSTANTIATE_TEST_SUITE_P(
    Names, NameOrdering,
    testing::Values(
        NameOrderCase{"NumbersByTheirValueAndBeforeWords", "C", {"9", "10", "2020", "apple", "Banana", "cherry"}},
        NameOrderCase{"NumbersInsideNames", "C", {"file", "file 2", "File 3", "file 10", "file 10b"}},
        NameOrderCase{"NumbersLongerThanAnyInteger", "C", {"x 99999999999999999999", "x 100000000000000000000"}},
        NameOrderCase{"NamesAlikeGoByTheirBytes", "C", {"007", "7", "A01", "a1", "Photo", "photo"}},
        NameOrderCase{"CaseOfLettersBeyondASCIIWithoutALanguage", "C", {"Zoo", "école", "Été", "Ölfeld", "ölfeld"}},
        NameOrderCase{"BytesThatAreNoUTF8", "C", {"a", "a\xff", "a\xff\xfe", "b"}},
        NameOrderCase{"TheLanguagesCollation", "de_DE.UTF-8",
                      {"9", "10", "2020", "apple", "banana", "école", "Été", "Ölfeld", "Zoo"}}),
    [](const testing::TestParamInfo<NameOrderCase>& info) { return info.param.name; });

TEST(PhotoLibraryReading, AFolderThatCannotBeReadIsNoAlbumAndGetsALine)
{
    ScratchFolder scratch;
    const std::string folder = scratch / "Pictures";
    writePhoto(folder + "/Locked/l.png", {1, 1, 1}, 1'600'000'000);
    writePhoto(folder + "/Open/o.png", {1, 1, 1}, 1'600'000'000);
    writePhoto(scratch / "Closed/c.png", {1, 1, 1}, 1'600'000'000);
    chmod(scratch.path().c_str(), 0755);
    chmod(folder.c_str(), 0755);
    chmod((folder + "/Locked").c_str(), 0);
    chmod((scratch / "Closed").c_str(), 0);
    // The log goes to a file of its own: the death test holds standard error.
    const std::string logFile = scratch / "log";
    const auto readsAsExpected = [&] {
        const int saved = dup(STDERR_FILENO);
        dup2(open(logFile.c_str(), O_WRONLY | O_CLOEXEC), STDERR_FILENO);
        const photos::Library library = photos::readLibrary(folder);
        const photos::Library closed = photos::readLibrary(scratch / "Closed");
        dup2(saved, STDERR_FILENO);
        const std::string log = readTextFile(logFile);
        const std::vector<std::string> expected{
            folder + "/Locked: left out of the photo library: Permission denied",
            scratch / "Closed" + ": the photo library cannot be read: Permission denied"};
        const bool listed = library.albums.size() == 2 && library.albums[1].name == "Open" &&
                            closed.albums.size() == 1 && closed.albums[0].photos.empty();
        if (listed && logMessagesIn(log) == expected)
            return true;
        std::fprintf(stderr, "%zu albums; the log:\n%s", library.albums.size(), log.c_str());
        return false;
    };
    writeTextFile(logFile, "");
    chmod(logFile.c_str(), 0666);
    // Root reads any folder: the library is read as a user without rights to these.
    EXPECT_EXIT(
        {
            if (getuid() == 0 && setuid(65534) != 0)
                std::_Exit(2);
            std::_Exit(readsAsExpected() ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
    chmod((folder + "/Locked").c_str(), 0755);
    chmod((scratch / "Closed").c_str(), 0755);
}

TEST(PhotoLibraryPaths, AbsolutePathsHaveNoDotsAndNoTrailingSlash)
{
    EXPECT_EQ(photos::absolutePath("/a/./b/../c/"), "/a/c");
    EXPECT_EQ(photos::absolutePath("/../x"), "/x");
    EXPECT_EQ(photos::absolutePath("/"), "/");
    EXPECT_EQ(photos::absolutePath("rel").front(), '/');
}

}

namespace {

TEST(PhotoLibraryReading, DroppedPhotosLeadTheFirstAlbumLatestFirstAndOnlyOnce)
{
    ScratchFolder scratch;
    writePhoto(scratch / "Pictures/new.png", {1, 1, 1}, 2'000'000'000);
    writePhoto(scratch / "Pictures/Trip/t.png", {1, 1, 1}, 1'600'000'000);
    writePhoto(scratch / "elsewhere/a.png", {1, 1, 1}, 1'000'000'000);
    writePhoto(scratch / "elsewhere/b.png", {1, 1, 1}, 1'000'000'000);
    writeTextFile(scratch / "elsewhere/notes.txt", "no photo");
    LogCapture log;
    const photos::Library library = photos::readLibrary(
        scratch / "Pictures", {scratch / "elsewhere/a.png", scratch / "elsewhere/notes.txt", scratch / "Pictures/new.png",
                               scratch / "elsewhere/b.png", scratch / "elsewhere/a.png", scratch / "missing.png"});
    ASSERT_EQ(library.albums.size(), 2u);
    std::vector<std::string> first;
    for (const photos::Photo& photo : library.albums[0].photos)
        first.push_back(photo.path);
    EXPECT_EQ(first, (std::vector<std::string>{scratch / "elsewhere/a.png", scratch / "elsewhere/b.png",
                                               scratch / "Pictures/new.png"}));
    EXPECT_EQ(library.albums[1].photos.size(), 1u);
    ASSERT_EQ(log.messages().size(), 1u);
    EXPECT_EQ(log.messages()[0].rfind(scratch / "elsewhere/notes.txt: left out of the photo library: ", 0), 0u);
}

}
