// The photo library read from a folder: its albums, their photos in order,
// and what is left out.

#include "LogCapture.h"
#include "PhotoFiles.h"
#include "Photos/NameOrder.h"
#include "Photos/PhotoLibrary.h"
#include "Photos/UniqueMerge.h"
#include "ProgramRun.h"
#include "ScopedEnvironment.h"
#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fcntl.h>
#include <map>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// One entry of a test library, made on disk by makeLibrary. The path must not be empty, since its
// last character decides whether it is a folder.
struct LibraryFile {
    std::string path;         // in the library's folder ("../" leads out of it); a trailing '/' makes a folder
    std::string content;      // "photo", "-> target" for a symbolic link, "fifo", or bytes written as they are
    // Given to "photo" files only. Photos that leave it out share one moment, so their order then
    // rests on their names alone.
    std::time_t modified = 1'700'000'000;
};

// An album as readLibrary should give it, compared by position as well as by content.
struct ExpectedAlbum {
    std::string name;         // "" for the library folder's own name
    std::vector<std::string> photos;   // paths in the library's folder, in order
};

// One library on disk and what reading it must give. The reason after "file: " is optional:
// without it, some reason has to follow in the log, but its wording is left open.
struct LibraryCase {
    const char* name;
    std::vector<LibraryFile> files;
    std::vector<ExpectedAlbum> albums;
    std::vector<std::string> leftOut;   // files named in the log, in any order, each as "file" or "file: why"
};

// Google Test prints a failing case by its name through this.
void PrintTo(const LibraryCase& c, std::ostream* os)
{
    *os << c.name;
}

// Makes the entries in the order of the table. The fatal check on mkfifo leaves only this
// function, so the calling test would go on with a partly made library and fail on its lists.
void makeLibrary(const std::string& folder, const std::vector<LibraryFile>& files)
{
    // Made even when the table has no files, for the empty library. It must also exist before a
    // path such as "../Outside/o.png" is used, because the system resolves ".." by going through
    // this folder; the result lies beside it, still inside the scratch folder.
    std::filesystem::create_directories(folder);
    for (const LibraryFile& file : files) {
        const std::string path = folder + "/" + file.path;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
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
}

class PhotoLibraryReading : public testing::TestWithParam<LibraryCase> {};

// Builds the library, reads it while the log is captured, and compares three things: the albums'
// names in order, each album's photos in order, and the set of log lines.
TEST_P(PhotoLibraryReading, ListsAlbumsAndPhotosAndLeavesOutWhatIsNoPhoto)
{
    ScratchFolder scratch;
    const std::string folder = scratch / "Pictures";
    makeLibrary(folder, GetParam().files);

    // Capturing starts only after the library is made, so that the messages come from the reading
    // alone.
    LogCapture log;
    const photos::Library library = photos::readLibrary(folder);
    const std::vector<std::string>& messages = log.messages();

    std::vector<std::string> names;
    // The library folder's own album carries the folder's name, which the tables write as "". A
    // table must therefore not have an inner folder called "Pictures", which would look the same
    // here.
    for (const photos::Album& album : library.albums)
        names.push_back(album.name == "Pictures" ? "" : album.name);
    std::vector<std::string> expectedNames;
    for (const ExpectedAlbum& album : GetParam().albums)
        expectedNames.push_back(album.name);
    // Fatal, since the loop below uses one index for both lists and would run past the shorter
    // one.
    ASSERT_EQ(names, expectedNames);
    for (std::size_t i = 0; i < library.albums.size(); ++i) {
        std::vector<std::string> photos;
        // Cuts off the folder and its slash. Paths keep the way by which a photo was reached: one
        // behind the link "Away" is "Away/o.png", not a path in "Outside".
        for (const photos::Photo& photo : library.albums[i].photos)
            photos.push_back(photo.path.substr(folder.size() + 1));
        EXPECT_EQ(photos, GetParam().albums[i].photos) << "album " << library.albums[i].name;
    }
    // With the counts equal and every expected line found below, no unexpected line can hide among
    // the messages.
    ASSERT_EQ(messages.size(), GetParam().leftOut.size()) << log.text();
    for (const std::string& expected : GetParam().leftOut) {
        // "pipe.jpg: not a file or a folder" splits into the file and the reason at the first ":
        // ", so file names in the tables cannot contain that pair.
        const std::size_t colon = expected.find(": ");
        const std::string file = expected.substr(0, colon);
        const std::string why = colon == std::string::npos ? std::string() : expected.substr(colon + 2);
        const std::string prefix = folder + "/" + file + ": left out of the photo library: ";
        // With a reason given, the whole message must match; without one, the message only has to
        // go on after the prefix.
        EXPECT_TRUE(std::any_of(messages.begin(), messages.end(), [&](const std::string& m) {
            return m.rfind(prefix, 0) == 0 && m.size() > prefix.size() && (why.empty() || m == prefix + why);
        })) << "no line for " << expected << " in\n" << log.text();
    }
}

// The reason logged for a folder met a second time. Cases join it to a std::string, because a
// literal and a pointer cannot be added.
constexpr const char* again = "a folder the library holds already";

// Only folders directly inside the library become albums; deeper ones add their photos to the
// album above. Names decide what is a photo: "fake.jpg" is listed with three bytes in it, while
// "photo.txt" and "jpg" are passed over without a log line. A file may appear twice through a link
// (alias.png and good.png), but a folder is taken once. The real folder wins over a link into the
// library, even though "Linked trip" sorts before "Trip". Of two links to the same outside folder,
// the album's own link "Away" wins over the deeper "Trip/away too".
INSTANTIATE_TEST_SUITE_P(
    Libraries, PhotoLibraryReading,
    testing::Values(
        LibraryCase{"TheFolderItselfEmptyHasNoAlbums", {}, {}, {}},
        LibraryCase{"NewestFirstAndTiesByName",
                    {{"b.png", "photo", 100}, {"old.png", "photo", 50}, {"a.png", "photo", 100}, {"new.png", "photo", 200}},
                    {{"", {"new.png", "a.png", "b.png", "old.png"}}},
                    {}},
        LibraryCase{"FoldersInsideAreAlbumsInTheOrderOfTheirNames",
                    {{"top.png", "photo"}, {"zoo/z.png", "photo"}, {"Beach/b.png", "photo"}, {"attic/", ""},
                     {"2020/x.png", "photo"}, {"10/y.png", "photo"}, {"9/z.png", "photo"}},
                    {{"", {"top.png"}}, {"9", {"9/z.png"}}, {"10", {"10/y.png"}}, {"2020", {"2020/x.png"}},
                     {"Beach", {"Beach/b.png"}}, {"zoo", {"zoo/z.png"}}},
                    {}},
        LibraryCase{"CameraAndYearFoldersHoldEveryPhotoBeneathNewestFirst",
                    {{"Camera/DCIM/100CANON/IMG_0001.JPG", "photo", 300},
                     {"Camera/DCIM/101CANON/IMG_0002.jpg", "photo", 400},
                     {"2024/05/IMG_0412.jpeg", "photo", 100},
                     {"2024/06/IMG_0500.PNG", "photo", 200},
                     {"2024/06/raw/notes.txt", "no photo"}},
                    {{"2024", {"2024/06/IMG_0500.PNG", "2024/05/IMG_0412.jpeg"}},
                     {"Camera", {"Camera/DCIM/101CANON/IMG_0002.jpg", "Camera/DCIM/100CANON/IMG_0001.JPG"}}},
                    {}},
        LibraryCase{"PhotosOfOneMomentGoFolderByFolderInTheOrderOfTheirNames",
                    {{"Trip/b.png", "photo"}, {"Trip/day 10/a.png", "photo"}, {"Trip/day 9/a.png", "photo"},
                     {"Trip/a.png", "photo"}, {"Trip/day 9/b.png", "photo"}},
                    {{"Trip", {"Trip/a.png", "Trip/b.png", "Trip/day 9/a.png", "Trip/day 9/b.png", "Trip/day 10/a.png"}}},
                    {}},
        LibraryCase{"AnAlbumEmptyAtEveryDepthIsNotListed",
                    {{"Empty/a/b/c/", ""}, {"Empty/d/notes.txt", "no photo"}, {"Full/x/y/z.png", "photo"}},
                    {{"Full", {"Full/x/y/z.png"}}},
                    {}},
        LibraryCase{"HiddenFilesAndFoldersAreLeftOutAtEveryDepth",
                    {{".hidden.png", "photo"}, {".thumbnails/x.png", "photo"}, {"Album/.cache/x.png", "photo"},
                     {"Album/y.png", "photo"}, {"Album/deep/.z.png", "photo"}},
                    {{"Album", {"Album/y.png"}}},
                    {}},
        LibraryCase{"FilesArePhotosByTheirNamesInAnyCaseAndNothingIsOpened",
                    {{"notes.txt", "shopping list"},
                     {"photo.txt", "photo"},
                     {"jpg", "photo"},
                     {"fake.jpg", "\xFF\xD8\xFF"},
                     {"empty.WebP", ""},
                     {"a.Jpeg", "photo", 1'800'000'000},
                     {"b.gif", "photo", 1'800'000'000},
                     {"c.HEIC", "photo", 1'800'000'000},
                     {"d.heif", "photo", 1'800'000'000},
                     {"e.AVIF", "photo", 1'800'000'000},
                     {"f.jxl", "photo", 1'800'000'000}},
                    {{"", {"a.Jpeg", "b.gif", "c.HEIC", "d.heif", "e.AVIF", "f.jxl", "empty.WebP", "fake.jpg"}}},
                    {}},
        LibraryCase{"NamesAreLoggedWithTheirControlCharactersEscaped",
                    {{"bad\nname.jpg", "fifo"}, {"bad\x1b[31mred.jpg", "-> nowhere"}, {"Tab\tbed/x.png", "fifo"}},
                    {},
                    {"bad\\x0aname.jpg", "bad\\x1b[31mred.jpg", "Tab\\x09bed/x.png"}},
        LibraryCase{"LinksAreFollowedAndThoseThatLeadNowhereAreLeftOutWithALine",
                    {{"good.png", "photo"},
                     {"alias.png", "-> good.png"},
                     {"dangling.jpg", "-> /nonexistent"},
                     {"loop1.jpg", "-> loop2.jpg"},
                     {"loop2.jpg", "-> loop1.jpg"},
                     {"Nowhere", "-> Gone"},
                     {"pipe.jpg", "fifo"}},
                    {{"", {"alias.png", "good.png"}}},
                    {"dangling.jpg: No such file or directory", "loop1.jpg: Too many levels of symbolic links",
                     "loop2.jpg: Too many levels of symbolic links", "Nowhere: No such file or directory",
                     "pipe.jpg: not a file or a folder"}},
        LibraryCase{"ALinkIntoTheLibraryOrALoopIsLeftOutOnceNotTheFolderItLeadsTo",
                    {{"Trip/t.png", "photo"}, {"Linked trip", "-> Trip"}, {"Trip/up", "-> .."},
                     {"Trip/day/back", "-> ../../Trip"}},
                    {{"Trip", {"Trip/t.png"}}},
                    {std::string("Linked trip: ") + again, std::string("Trip/up: ") + again,
                     std::string("Trip/day/back: ") + again}},
        LibraryCase{"ALinkToAFolderOutsideIsAnAlbumAndASecondLinkToItIsLeftOut",
                    {{"../Outside/o.png", "photo"}, {"../Outside/more/m.png", "photo", 1'600'000'000},
                     {"Away", "-> ../Outside"}, {"Trip/t.png", "photo"}, {"Trip/away too", "-> ../../Outside"}},
                    {{"Away", {"Away/o.png", "Away/more/m.png"}}, {"Trip", {"Trip/t.png"}}},
                    {std::string("Trip/away too: ") + again}}),
    [](const testing::TestParamInfo<LibraryCase>& info) { return info.param.name; });

// Inotify's open events on every folder of a tree: the files opened in it,
// and the folders themselves.
class OpenCounter {
public:
    // A watch covers one folder and not those beneath it, so each folder of the tree gets its own.
    // Folders made later would go unseen, so the tree must be complete by now. Non-blocking reads
    // let count() stop at an empty queue instead of waiting for the next event.
    explicit OpenCounter(const std::string& top) : inotify_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(top))
            if (entry.is_directory())
                inotify_add_watch(inotify_, entry.path().c_str(), IN_OPEN | IN_ONLYDIR);
        inotify_add_watch(inotify_, top.c_str(), IN_OPEN | IN_ONLYDIR);
        count();   // the walk above
    }
    ~OpenCounter() { close(inotify_); }

    // Files opened, and folders opened (each counted by its own watch).
    std::pair<std::size_t, std::size_t> count()
    {
        std::size_t files = 0;
        std::size_t folders = 0;
        // Events are read in place through a cast pointer, so the buffer needs the alignment of
        // inotify_event.
        alignas(inotify_event) char events[64 * 1024];
        // Each read takes whole events off the queue, so a call reports only what happened since
        // the call before it. An empty queue makes read return -1, which ends the loop.
        for (ssize_t got; (got = read(inotify_, events, sizeof events)) > 0;)
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(events + at);
                // Opening a watched folder shows up twice: in its parent's watch with the folder's
                // name, and in its own watch without a name (len 0). Counting only the nameless
                // one gives one per opening and includes the top folder, whose parent is not
                // watched.
                if (!(event->mask & IN_ISDIR))
                    ++files;
                else if (event->len == 0)
                    ++folders;
                // Events vary in length: the name follows the fixed part, and len covers its
                // padding too.
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        return {files, folders};
    }

private:
    int inotify_;
};

// Adds up the expected totals while building the tree: three years of four months with 20 photos
// each, plus top.png. That gives 1 + 3 + 12 = 16 folders, 1 + 240 = 241 photos and 3 + 3 * 7 + 12
// * 24 = 312 entries, against which the reading is measured.
TEST(PhotoLibraryListing, ReadsEachEntryOnceAndOpensNoPhoto)
{
    ScratchFolder scratch;
    const std::string folder = scratch / "Pictures";
    writePhoto(folder + "/top.png", {1, 2, 3}, 1'600'000'000);
    std::size_t entries = 2 + 1;   // the library folder: ".", "..", top.png
    std::size_t folders = 1;
    std::size_t photos = 1;
    for (int year = 0; year < 3; ++year) {
        const std::string yearFolder = folder + "/" + std::to_string(2020 + year);
        // The year folder's own entry in the library folder; the entries inside it are added
        // below.
        entries += 1;
        folders += 1;
        entries += 2 + 4;   // ".", "..", and its months
        for (int month = 1; month <= 4; ++month) {
            const std::string monthFolder = yearFolder + "/0" + std::to_string(month);
            folders += 1;
            entries += 2;
            std::filesystem::create_directories(monthFolder);
            for (int i = 0; i < 20; ++i) {
                const std::string name = monthFolder + "/IMG_" + std::to_string(i) + ".jpg";
                // Hard links give 240 photo names without writing 240 images, and all share the
                // size and time of top.png.
                std::filesystem::create_hard_link(folder + "/top.png", name);
                ++entries;
                ++photos;
            }
            // The sidecar and the hidden file are read as entries but never listed, so they raise
            // entries and not photos.
            writeTextFile(monthFolder + "/IMG_0.xmp", "sidecar");
            writeTextFile(monthFolder + "/.hidden.jpg", "hidden");
            entries += 2;
        }
    }
    // Comes after the last file is written and right before the reading; otherwise the opens made
    // while building the tree would count as well.
    OpenCounter opens(folder);
    const photos::Library library = photos::readLibrary(folder);
    const auto [filesOpened, foldersOpened] = opens.count();
    EXPECT_EQ(filesOpened, 0u);
    // Equality means that each folder was opened once: a second pass over the tree would double
    // the number.
    EXPECT_EQ(foldersOpened, folders);
    // The reader's own count includes "." and "..", as the sums above do.
    EXPECT_EQ(library.entriesRead, entries);
    EXPECT_EQ(library.folders.size(), folders);
    std::size_t listed = 0;
    for (const photos::Album& album : library.albums)
        listed += album.photos.size();
    EXPECT_EQ(listed, photos);
    ASSERT_EQ(library.albums.size(), 4u);
    // Album 0 is the library folder with top.png alone; album 1 is the first year, with 4 * 20
    // photos from its months.
    EXPECT_EQ(library.albums[1].photos.size(), 80u);
    // The size is known although no photo was opened.
    EXPECT_EQ(library.albums[0].photos[0].size, std::filesystem::file_size(folder + "/top.png"));
}

// Joining the dropped photos to the first album: each photo's key is asked
// for once, where comparing each photo with every one kept before it asks
// for as many keys as there are pairs.
TEST(PhotoLibraryListing, JoiningListsAsksForEachKeyOnce)
{
    std::vector<std::string> first{"c", "a"};
    std::vector<std::string> rest;
    // Each of "0" to "4999" comes twice, so half of these must be dropped as repeats within the
    // list itself.
    for (int i = 0; i < 10'000; ++i)
        rest.push_back(std::to_string(i % 5'000));
    // This one repeats an item of the first list instead.
    rest.push_back("a");
    std::size_t asked = 0;
    photos::appendUnseen(first, rest, [&](const std::string& item) {
        ++asked;
        return item;
    });
    // Two keys for the items already there and 10,001 for the rest make 10,003, whether or not an
    // item is then kept.
    EXPECT_EQ(asked, 2u + rest.size());
    ASSERT_EQ(first.size(), 2u + 5'000u);
    // The first list keeps its order, though it is not sorted, and new items follow in the order
    // of their first appearance.
    EXPECT_EQ(first[0], "c");
    EXPECT_EQ(first[1], "a");
    EXPECT_EQ(first[2], "0");
    EXPECT_EQ(first.back(), "4999");
}

// Unlike a folder that exists but cannot be read, which gets a log line in a test below, a missing
// one passes in silence.
TEST(PhotoLibraryReading, AMissingFolderIsAnEmptyLibraryAndNoError)
{
    ScratchFolder scratch;
    LogCapture log;
    const photos::Library library = photos::readLibrary(scratch / "nowhere");
    EXPECT_TRUE(library.albums.empty());
    EXPECT_TRUE(log.messages().empty());
}

// A locale with a collation of its own: the system's, or else made from the
// system's locale definitions for the run of the tests.
std::locale localeNamed(const std::string& name)
{
    // The constructor throws when the system does not have the locale. "C" exists everywhere, so
    // only the language cases can go on to the steps below.
    try {
        return std::locale(name);
    } catch (const std::runtime_error&) {
    }
    // Static, so that a locale built once is found again by later calls in the same process.
    static ScratchFolder made;
    // "de_DE.UTF-8" gives "de_DE", the name of the source definition; the character set is passed
    // separately.
    const std::string language = name.substr(0, name.find('.'));
    if (!std::filesystem::exists(made / name)) {
        const ProgramRun run = ProgramRun::of("/usr/bin/localedef", {"-i", language, "-f", "UTF-8", made / name});
        EXPECT_EQ(run.status, 0) << "cannot make the locale " << name << ": " << run.errors;
    }
    ScopedEnvironment environment;
    // The C library looks for compiled locales under LOCPATH, so this must be set before the
    // locale is constructed again.
    environment.set("LOCPATH", made.path().string());
    return std::locale(name);
}

// The names stand in the order expected, so the list serves as both the input and the answer.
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

// Sorting a shuffled copy must bring back the table's order. std::sort does not keep equal items
// in place, so that order is certain only if no two different names compare as equal, which the
// last loop checks for every pair.
TEST_P(NameOrdering, SortsAsAFileManagerListsThemAndNoTwoNamesTie)
{
    const photos::NameOrder order(localeNamed(GetParam().locale));
    const std::vector<std::string>& expected = GetParam().names;
    std::vector<std::string> names(expected.rbegin(), expected.rend());
    // Reversed and then turned by half, the names start far from their order: 9, 10, 2020, apple,
    // Banana, cherry begins as 2020, 10, 9, cherry, Banana, apple.
    std::rotate(names.begin(), names.begin() + static_cast<std::ptrdiff_t>(names.size() / 2), names.end());
    std::sort(names.begin(), names.end(), order);
    EXPECT_EQ(names, expected);
    // Exactly one of the two directions holds for different names, giving 1, and neither for a
    // name against itself, giving 0.
    for (const std::string& a : expected)
        for (const std::string& b : expected)
            EXPECT_EQ(order(a, b) + order(b, a), a == b ? 0 : 1) << a << " and " << b;
}

// Digits compare as one number of any length: the 20 nines come before the 21-digit number, though
// neither fits in 64 bits. Where names are alike apart from case or leading zeros, their bytes
// decide, so "007" precedes "7" and "A01" precedes "a1". Without a language, letters beyond ASCII
// come after "Zoo" but still ignore case; German collation puts "école" and "Ölfeld" among the
// plain letters.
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

// Covers two failures with different messages: an unreadable folder inside the library, which
// costs only that album, and a library folder that is itself unreadable. The reading runs in a
// child process because it may give up root for good.
TEST(PhotoLibraryReading, AFolderThatCannotBeReadIsNoAlbumAndGetsALine)
{
    ScratchFolder scratch;
    const std::string folder = scratch / "Pictures";
    writePhoto(folder + "/Locked/l.png", {1, 1, 1}, 1'600'000'000);
    writePhoto(folder + "/Open/o.png", {1, 1, 1}, 1'600'000'000);
    writePhoto(scratch / "Closed/c.png", {1, 1, 1}, 1'600'000'000);
    // The child may run as user 65534, who needs to pass through these two folders to reach the
    // ones under test.
    chmod(scratch.path().c_str(), 0755);
    chmod(folder.c_str(), 0755);
    chmod((folder + "/Locked").c_str(), 0);
    chmod((scratch / "Closed").c_str(), 0);
    // The log goes to a file of its own: the death test holds standard error.
    const std::string logFile = scratch / "log";
    // Runs in the child. Its result becomes the exit code: 0 as expected, 1 otherwise, while 2
    // means that the change of user failed.
    const auto readsAsExpected = [&] {
        // Standard error is kept aside and put back after both readings, so that the report on a
        // mismatch goes to the death test and not into the log file.
        const int saved = dup(STDERR_FILENO);
        dup2(open(logFile.c_str(), O_WRONLY | O_CLOEXEC), STDERR_FILENO);
        const photos::Library library = photos::readLibrary(folder);
        const photos::Library closed = photos::readLibrary(scratch / "Closed");
        dup2(saved, STDERR_FILENO);
        const std::string log = readTextFile(logFile);
        const std::vector<std::string> expected{
            folder + "/Locked: left out of the photo library: Permission denied",
            scratch / "Closed" + ": the photo library cannot be read: Permission denied"};
        const bool listed = library.albums.size() == 1 && library.albums[0].name == "Open" && closed.albums.empty();
        if (listed && logMessagesIn(log) == expected)
            return true;
        std::fprintf(stderr, "%zu albums; the log:\n%s", library.albums.size(), log.c_str());
        return false;
    };
    // Made here and opened to everyone, since the child may have no right to create files in the
    // scratch folder and opens the log without asking for it to be created.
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
    // A folder without rights cannot be emptied by an ordinary user, so the modes go back before
    // the test ends.
    chmod((folder + "/Locked").c_str(), 0755);
    chmod((scratch / "Closed").c_str(), 0755);
}

// ".." takes away the name before it, and at the root it has nothing to take, so "/../x" is "/x".
// The root alone keeps its slash. For a relative path only the leading slash is checked, because
// the rest depends on where the test runs.
TEST(PhotoLibraryPaths, AbsolutePathsHaveNoDotsAndNoTrailingSlash)
{
    EXPECT_EQ(photos::absolutePath("/a/./b/../c/"), "/a/c");
    EXPECT_EQ(photos::absolutePath("/../x"), "/x");
    EXPECT_EQ(photos::absolutePath("/"), "/");
    EXPECT_EQ(photos::absolutePath("rel").front(), '/');
}

}

namespace {

// The dropped list is taken from its end: a.png comes first by its last mention, then b.png, then
// new.png, and the earlier a.png is a repeat. Times play no part in that, as new.png is the newest
// file and still comes third. It also belongs to the library folder already, yet is listed once.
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
    // Only the text file gets a line; the missing photo and the repeated ones are dropped in
    // silence.
    ASSERT_EQ(log.messages().size(), 1u);
    EXPECT_EQ(log.messages()[0], scratch / "elsewhere/notes.txt: left out of the photo library: not named as an image "
                                           "in a format we read (JPEG, PNG, WebP, HEIF, AVIF, JPEG XL, GIF)");
}

}
