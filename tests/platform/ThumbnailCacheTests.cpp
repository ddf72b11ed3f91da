// The desktop's shared thumbnail cache: names, what a thumbnail records, and
// when one counts.

#include "Foundation/NSData.h"
#include "ImageIO/CGImageSource.h"
#include "PhotoFiles.h"
#include "Photos/ThumbnailCache.h"
#include "Photos/ThumbnailLoader.h"
#include "ScratchFolder.h"
#include "ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <sys/stat.h>

namespace {

// One path and the URI that fileURI must build from it, compared character for character.
struct URICase {
    std::string path;
    std::string uri;
};

TEST(ThumbnailNames, URIsEscapeWhatAPathMayNotHoldAndNamesAreTheirMD5)
{
    // Space, %, #, ? and ; come out as percent escapes, while the other punctuation in the third
    // path stays as it is. Bytes outside ASCII are escaped one at a time, so C3 BC becomes %C3%BC.
    // The last path's literal is split before its e because a hex escape takes in as many hex
    // digits as follow it, and \x9Fe would be read as one escape.
    const URICase cases[] = {
        {"/home/jens/photos/me.png", "file:///home/jens/photos/me.png"},
        {"/a b/c%d#e?f.jpg", "file:///a%20b/c%25d%23e%3Ff.jpg"},
        {"/keep/-_.!~*'()$&+,;=:@x", "file:///keep/-_.!~*'()$&+,%3B=:@x"},
        {"/Fotos/Gr\xC3\xBC\xC3\x9F" "e.png", "file:///Fotos/Gr%C3%BC%C3%9Fe.png"},
    };
    for (const URICase& c : cases)
        EXPECT_EQ(photos::fileURI(c.path), c.uri) << c.path;
    // The standard's own example.
    EXPECT_EQ(photos::thumbnailFileName("file:///home/jens/photos/me.png"), "c6ee772d9e49320e97ec29a7eb5b1697.png");
}

TEST(ThumbnailNames, TheCacheIsUnderXDGCacheHomeWhenItIsAbsoluteAndUnderHomeOtherwise)
{
    ScopedEnvironment environment;
    environment.set("HOME", "/home/someone");
    environment.set("XDG_CACHE_HOME", "/var/cache/me");
    EXPECT_EQ(photos::ThumbnailCache::defaultFolder(), "/var/cache/me/thumbnails/normal");
    // A relative value is passed over as if it were not set, so this answer and the one for no
    // value at all are the same folder under HOME.
    environment.set("XDG_CACHE_HOME", "relative/cache");
    EXPECT_EQ(photos::ThumbnailCache::defaultFolder(), "/home/someone/.cache/thumbnails/normal");
    environment.set("XDG_CACHE_HOME", std::nullopt);
    EXPECT_EQ(photos::ThumbnailCache::defaultFolder(), "/home/someone/.cache/thumbnails/normal");
    EXPECT_EQ(photos::ThumbnailCache::defaultFolder(photos::ThumbnailKind::large),
              "/home/someone/.cache/thumbnails/large");
}

// Gives the value of the first entry with the key. A missing key gives "(none)", which a test can
// tell from an entry whose value is empty.
std::string textOf(const std::vector<imageio::TextEntry>& texts, const std::string& key)
{
    for (const imageio::TextEntry& text : texts)
        if (text.key == key)
            return text.value;
    return "(none)";
}

// The text under the key in the PNG file, as the image source reads it.
std::string textIn(const std::string& path, const std::string& key)
{
    Ref<CGImageSource> source = CGImageSourceCreateWithFile(path);
    imageio::Properties properties;
    std::string failure;
    // Failures come back as text rather than as a test failure, so the caller's comparison fails
    // and prints the reason.
    if (!source || !source->properties(properties, failure))
        return "(unreadable: " + failure + ")";
    return textOf(properties.text, key);
}

class ThumbnailCaching : public testing::Test {
protected:
    // The thumbnail is matched against the time and size in `photo`, so both must agree with the
    // file just written. The size can be taken only after writing, as it depends on how the
    // picture compresses.
    void SetUp() override
    {
        writePhoto(photo.path, {250, 20, 30}, 1'600'000'000, 300, 200);
        photo.modified = 1'600'000'000;
        photo.size = std::filesystem::file_size(photo.path);
    }

    // Makes the normal thumbnail and leaves it in the cache for the test to read, damage or copy.
    // The check is an EXPECT because GoogleTest's ASSERT macros return without a value and do not
    // fit a function that returns one.
    photos::Thumbnail make()
    {
        std::string failure;
        photos::Thumbnail thumbnail = photos::makeThumbnail(photo, cache, failure);
        EXPECT_FALSE(thumbnail.empty()) << failure;
        return thumbnail;
    }

    // Must stay the first member: the photo's path and the cache's folder are both built from it,
    // and members are initialised in the order they are declared.
    ScratchFolder scratch;
    photos::Photo photo{scratch / "Pictures/red photo.png", 0, 0};
    photos::ThumbnailCache cache{scratch / "cache/thumbnails/normal"};
};

TEST_F(ThumbnailCaching, AMissingThumbnailIsDecodedAndWrittenAsTheFileManagersWriteIt)
{
    const photos::Thumbnail thumbnail = make();
    // The longer side is brought to 128 and the other follows: 200 x 128 / 300 = 85.33, which
    // gives 85.
    EXPECT_EQ(thumbnail.width, 128);
    EXPECT_EQ(thumbnail.height, 85);
    EXPECT_EQ(thumbnail.pixels[0], 0xFFFA141Eu);   // opaque 250, 20, 30

    const std::string written = cache.pathFor(photo);
    EXPECT_EQ(std::filesystem::path(written).filename(), photos::thumbnailFileName(photos::fileURI(photo.path)));
    struct stat status{};
    ASSERT_EQ(stat(written.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    // The folders above the thumbnails are looked at too, since the cache had to make them as well
    // and they must be as private as the last one.
    for (const std::string& folder : {scratch / "cache", scratch / "cache/thumbnails", cache.folder()}) {
        ASSERT_EQ(stat(folder.c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 0777, 0700u) << folder;
    }
    EXPECT_EQ(textIn(written, "Thumb::URI"), photos::fileURI(photo.path));
    EXPECT_EQ(textIn(written, "Thumb::MTime"), "1600000000");
    EXPECT_EQ(textIn(written, "Thumb::Size"), std::to_string(photo.size));
    // Nothing half-written is left beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(cache.folder()), {}), 1);
}

TEST_F(ThumbnailCaching, ALargeThumbnailIsMadeAndKeptBesideTheNormalOnesAsTheStandardNamesIt)
{
    // The large cache is derived from the normal one: its folder is a sibling with another last
    // name, and the file name inside stays the same because it depends on the photo's URI alone.
    const photos::ThumbnailCache large = cache.ofKind(photos::ThumbnailKind::large);
    EXPECT_EQ(large.folder(), scratch / "cache/thumbnails/large");
    EXPECT_EQ(large.side(), 256u);
    std::string failure;
    const photos::Thumbnail thumbnail = photos::makeThumbnail(photo, large, failure);
    ASSERT_FALSE(thumbnail.empty()) << failure;
    EXPECT_EQ(thumbnail.width, 256);
    // 200 x 256 / 300 = 170.67 gives 171, so the shorter side is rounded to the nearest pixel and
    // not cut down.
    EXPECT_EQ(thumbnail.height, 171);
    const std::string written = large.pathFor(photo);
    EXPECT_EQ(std::filesystem::path(written).filename(), photos::thumbnailFileName(photos::fileURI(photo.path)));
    EXPECT_EQ(textIn(written, "Thumb::URI"), photos::fileURI(photo.path));
    EXPECT_EQ(textIn(written, "Thumb::MTime"), "1600000000");
    EXPECT_EQ(textIn(written, "Thumb::Size"), std::to_string(photo.size));
    EXPECT_FALSE(std::filesystem::exists(cache.pathFor(photo)));   // the normal one is not made
    EXPECT_EQ(large.read(photo).width, 256);                        // and it is read back
}

TEST_F(ThumbnailCaching, EveryCutOrFlippedThumbnailFileIsReadSafely)
{
    make();
    const std::string whole = readTextFile(cache.pathFor(photo));
    const auto bytesOf = [](std::string_view bytes) { return NSData::dataWithBytes(bytes.data(), bytes.size()); };
    // The whole file has to be accepted first, or the refusals below would prove nothing.
    ASSERT_FALSE(photos::cachedThumbnail(bytesOf(whole), photo).empty());
    // Broken off before the last of its image data: no thumbnail.
    const std::size_t endChunk = 12;
    // The closing IEND chunk is 12 bytes: length, type and checksum of 4 each, with no data. The
    // longest piece tried is 13 bytes short of the file, so it lacks that chunk and the last byte
    // of the one before.
    for (std::size_t length = 0; length < whole.size() - endChunk; ++length)
        EXPECT_TRUE(photos::cachedThumbnail(bytesOf(std::string_view(whole).substr(0, length)), photo).empty())
            << length;
    // A byte changed anywhere in the first chunks: no crash, no read past the end.
    for (std::size_t at = 8; at < std::min<std::size_t>(whole.size(), 200); ++at) {
        std::string flipped = whole;
        flipped[at] = static_cast<char>(flipped[at] ^ 0xFF);
        photos::cachedThumbnail(bytesOf(flipped), photo);
    }
}

// The CRC-32 that PNG chunks carry, worked out bit by bit from the low end. Subtracting the low
// bit from 0 gives a mask of all ones or all zeros, so the polynomial is mixed in just when that
// bit was set.
std::uint32_t crc32Of(std::string_view bytes)
{
    std::uint32_t crc = 0xFFFFFFFFu;
    for (const char c : bytes) {
        // Without the cast, a byte from 0x80 up could be sign-extended where char is signed and
        // would disturb the upper 24 bits.
        crc ^= static_cast<unsigned char>(c);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Overwrites four bytes with the value, highest byte first as PNG stores its numbers: 20000 is
// 0x4E20 and becomes 00 00 4E 20. The string must already reach to at + 4.
void put32(std::string& bytes, std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + static_cast<std::size_t>(i)] = static_cast<char>(value >> (24 - 8 * i));
}

TEST_F(ThumbnailCaching, AThumbnailThatClaimsToBeHugeIsRefusedBeforeItsPixels)
{
    make();
    // The same file, its header saying 20000 x 20000, its checksum made good.
    std::string bytes = readTextFile(cache.pathFor(photo));
    // After the 8-byte signature come the header chunk's length and type, 4 bytes each, so the
    // width lies at 16 and the height at 20.
    put32(bytes, 16, 20000);
    put32(bytes, 20, 20000);
    // The checksum covers the type and the 13 bytes of data, 17 bytes from offset 12, and lies
    // right behind them at 29. It has to be computed after both sides are changed; otherwise the
    // file could be refused for its checksum and not for its size.
    put32(bytes, 29, crc32Of(std::string_view(bytes).substr(12, 17)));
    writeTextFile(cache.pathFor(photo), bytes);
    EXPECT_TRUE(cache.read(photo).empty());
}

TEST_F(ThumbnailCaching, AValidThumbnailIsReadInsteadOfTheDecoding)
{
    make();
    // The photo itself changes, but not its time: the cache still answers.
    writePhoto(photo.path, {0, 0, 255}, photo.modified, 300, 200);
    // `photo` still holds the old time and size, which are the ones the thumbnail recorded. The
    // red pixel shows that the answer came from the cache and not from the file, which is blue by
    // now.
    const photos::Thumbnail cached = cache.read(photo);
    ASSERT_FALSE(cached.empty());
    EXPECT_EQ(cached.pixels[0], 0xFFFA141Eu);
}

TEST_F(ThumbnailCaching, AThumbnailOfAnotherTimeOrAnotherFileOrBrokenDoesNotCount)
{
    make();
    photos::Photo touched = photo;
    touched.modified += 1;
    EXPECT_TRUE(cache.read(touched).empty());

    // Another photo's thumbnail under this photo's name.
    photos::Photo other = photo;
    // Time and size are the same as the first photo's, so the URI recorded inside the thumbnail is
    // what gives the copy away.
    other.path = scratch / "Pictures/other.png";
    std::filesystem::copy_file(cache.pathFor(photo), cache.pathFor(other));
    EXPECT_TRUE(cache.read(other).empty());

    const std::string bytes = readTextFile(cache.pathFor(photo));
    // Twenty bytes take away the 12 of the closing chunk and 8 of the chunk before it.
    writeTextFile(cache.pathFor(photo), bytes.substr(0, bytes.size() - 20));
    EXPECT_TRUE(cache.read(photo).empty());

    // Rewritten once the photo is newer than its thumbnail.
    setModified(photo.path, photo.modified + 60);
    touched.modified = photo.modified + 60;
    std::string failure;
    EXPECT_FALSE(photos::makeThumbnail(touched, cache, failure).empty()) << failure;
    EXPECT_FALSE(cache.read(touched).empty());
}

// The bytes without the text chunk of that key.
std::string withoutText(std::string bytes, const std::string& key)
{
    // The zero byte that ends a keyword in a text chunk is part of the search, so a longer key
    // that merely begins with this one is not found.
    const std::size_t type = bytes.find("tEXt" + key + '\0');
    if (type == std::string::npos)
        return bytes;
    // The length stands in the four bytes before the type, highest first. The lower two are enough
    // for chunks under 65536 bytes.
    const std::size_t length = static_cast<unsigned char>(bytes[type - 1]) | static_cast<unsigned char>(bytes[type - 2]) << 8;
    // Starts at the length field and takes 12 bytes besides the data: length, type and checksum.
    // For "Thumb::Size", its zero byte and three digits, the data is 15 bytes and 27 go. Other
    // chunks have checksums of their own and stay valid.
    return bytes.erase(type - 4, 12 + length);
}

TEST_F(ThumbnailCaching, APhotoReplacedWithinTheSameSecondCountsByItsSizeUnlessTheThumbnailHasNone)
{
    make();
    // Another photo under the name, of the same time and another size.
    writePhoto(photo.path, {0, 0, 255}, photo.modified, 30, 20);
    photos::Photo replaced = photo;
    replaced.size = std::filesystem::file_size(photo.path);
    // The time is the same on both sides, so were the sizes equal too, nothing would tell the two
    // photos apart.
    ASSERT_NE(replaced.size, photo.size);
    EXPECT_TRUE(cache.read(replaced).empty());
    std::string failure;
    const photos::Thumbnail remade = photos::makeThumbnail(replaced, cache, failure);
    ASSERT_FALSE(remade.empty()) << failure;
    EXPECT_EQ(remade.pixels[0], 0xFF0000FFu);

    // One another program wrote without a size counts by its time alone.
    const std::string bytes = readTextFile(cache.pathFor(replaced));
    writeTextFile(cache.pathFor(replaced), withoutText(bytes, "Thumb::Size"));
    ASSERT_EQ(textIn(cache.pathFor(replaced), "Thumb::Size"), "(none)");
    // `photo` still has the first picture's size. With the size chunk in place it would be
    // refused, so being accepted shows that a missing size is not compared.
    EXPECT_FALSE(cache.read(photo).empty());
}

TEST(ThumbnailCacheFailures, AFolderThatCannotBeMadeKeepsNothingButTheThumbnailStillComes)
{
    ScratchFolder scratch;
    // A plain file stands where a folder is needed, so creating anything below it fails.
    writeTextFile(scratch / "blocked", "a file where the cache's folder would go");
    photos::Photo photo{scratch / "p.png", 1'600'000'000, 0};
    writePhoto(photo.path, {1, 2, 3}, photo.modified);
    const photos::ThumbnailCache cache(scratch / "blocked/thumbnails/normal");
    std::string failure;
    EXPECT_FALSE(photos::makeThumbnail(photo, cache, failure).empty());
    // Writing directly reports the failure that makeThumbnail passes over, and the message must
    // name the path in the way.
    EXPECT_FALSE(cache.write(photo, photos::Thumbnail{1, 1, {0xFF000000u}}, failure));
    EXPECT_NE(failure.find("blocked"), std::string::npos) << failure;
}

}
