/*
 * Keeps photo thumbnails as PNG files on disk and hands them back only while they still belong to
 * their photo. Writing and reading meet in two places: the file name, a hash of the photo's URI,
 * and the text entries holding URI, modification time and size, which are stored with the pixels
 * and compared before decoding. A mismatch or failure on reading comes back as an empty thumbnail,
 * while writing gives a reason. A cache object holds just a folder and a kind, and with an empty
 * folder it neither reads nor writes.
 */
#include "Photos/ThumbnailCache.h"

#include "Foundation/NSData.h"
#include "Foundation/NSPathUtilities.h"
#include "Foundation/StagedFile.h"
#include "ImageIO/CGImageSource.h"

#include <md5.h>
#include <png.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

namespace photos {

namespace {

// A cached thumbnail past this is no thumbnail.
constexpr std::size_t largestCacheFile = 4u << 20;
// The limit for either kind, as cachedThumbnail is not told which folder its bytes came from.
constexpr std::size_t largestCachedSide = 256;

// Stored by writePNG and looked for by cachedThumbnail: a change to the URI or time key leaves the
// files already kept unmatched.
constexpr const char* uriKey = "Thumb::URI";
constexpr const char* modifiedKey = "Thumb::MTime";
constexpr const char* sizeKey = "Thumb::Size";

// The slash stays as it is, so the path keeps its shape; '%' is not in the set, so one in a file
// name becomes %25. The file name is a hash of the result, so a change here loses sight of files
// already kept.
bool allowedInPath(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::strchr("!$&'()*+,-./:=@_~", c) != nullptr;
}

// Makes the folder and those above it that are missing, each for the user only.
bool makeFolders(const std::string& folder, std::string& failure)
{
    // Goes from the top down, since mkdir makes one level at a time: "/home/u/.cache" is tried as
    // "/home", "/home/u", then whole. Starting at 1 skips the leading slash, which would give an
    // empty prefix.
    for (std::size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        const std::string prefix = folder.substr(0, slash);
        if (mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) {
            failure = prefix + ": " + std::strerror(errno);
            return false;
        }
        // No further slash means that the prefix just made was the whole path.
        if (slash == std::string::npos)
            return true;
    }
}

// Straight colour, bytes red, green, blue, alpha, from premultiplied ARGB words.
std::vector<std::uint8_t> straightRGBA(const Thumbnail& thumbnail)
{
    std::vector<std::uint8_t> bytes(thumbnail.pixels.size() * 4);
    for (std::size_t i = 0; i < thumbnail.pixels.size(); ++i) {
        const std::uint32_t pixel = thumbnail.pixels[i];
        const unsigned alpha = pixel >> 24;
        // Undoes the premultiplication, rounded to the nearest: component 64 at alpha 128 gives
        // (16320 + 64) / 128 = 128. Alpha 0 has no colour to recover and would divide by zero; the
        // cap holds a component larger than its alpha at 255.
        const auto straight = [alpha](unsigned component) -> std::uint8_t {
            return alpha == 0 ? 0 : static_cast<std::uint8_t>(std::min(255u, (component * 255u + alpha / 2) / alpha));
        };
        bytes[i * 4 + 0] = straight((pixel >> 16) & 0xFF);
        bytes[i * 4 + 1] = straight((pixel >> 8) & 0xFF);
        bytes[i * 4 + 2] = straight(pixel & 0xFF);
        bytes[i * 4 + 3] = static_cast<std::uint8_t>(alpha);
    }
    return bytes;
}

struct PNGWriter {
    png_structp png = nullptr;
    png_infop info = nullptr;
    // Runs on each way out of writePNG, also when only the first of the two was made; libpng
    // accepts null for either.
    ~PNGWriter() { png_destroy_write_struct(&png, info ? &info : nullptr); }
};

bool writePNG(StagedFile& file, const Thumbnail& thumbnail, const std::string& uri, const std::string& modified,
              const std::string& size)
{
    std::vector<std::uint8_t> rgba = straightRGBA(thumbnail);
    // PNG rows are handed over as pointers into rgba, four bytes a pixel: at width 128, row 2
    // starts at byte 1024. The pixels must therefore hold width times height words.
    std::vector<png_bytep> rows(static_cast<std::size_t>(thumbnail.height));
    for (int y = 0; y < thumbnail.height; ++y)
        rows[static_cast<std::size_t>(y)] = rgba.data() + static_cast<std::size_t>(y) * thumbnail.width * 4;
    // These arrays own the characters that the text entries point to, so they must outlive the
    // setup of the text below.
    std::string keys[] = {uriKey, modifiedKey, sizeKey, "Software"};
    std::string values[] = {uri, modified, size, "Pelorin"};
    png_text text[4] = {};
    for (int i = 0; i < 4; ++i) {
        text[i].compression = PNG_TEXT_COMPRESSION_NONE;
        text[i].key = keys[i].data();
        text[i].text = values[i].data();
    }

    PNGWriter writer;
    writer.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!writer.png)
        return false;
    writer.info = png_create_info_struct(writer.png);
    if (!writer.info)
        return false;
    // An error inside libpng jumps back here with a value other than zero. All that needs
    // destroying is built above this line, so the return frees it; an object with a destructor
    // built further down could be jumped over.
    if (setjmp(png_jmpbuf(writer.png)))
        return false;
    png_set_write_fn(
        writer.png, &file,
        [](png_structp png, png_bytep data, png_size_t length) {
            // png_error does not return: a failed write ends the whole encoding at the setjmp
            // above.
            if (!static_cast<StagedFile*>(png_get_io_ptr(png))->write(data, length))
                png_error(png, "write failed");
        },
        nullptr);
    png_set_IHDR(writer.png, writer.info, static_cast<png_uint_32>(thumbnail.width),
                 static_cast<png_uint_32>(thumbnail.height), 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // Set before png_write_info, so that the entries go ahead of the image data and can be
    // compared without decoding it.
    png_set_text(writer.png, writer.info, text, 4);
    png_write_info(writer.png, writer.info);
    png_write_image(writer.png, rows.data());
    png_write_end(writer.png, nullptr);
    return true;
}

}

std::string fileURI(const std::string& absolutePath)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string uri = "file://";
    for (const char c : absolutePath) {
        const auto byte = static_cast<unsigned char>(c);
        if (allowedInPath(byte)) {
            uri += c;
        } else {
            // A space (0x20) becomes %20, and a two-byte UTF-8 letter such as C3 A9 becomes
            // %C3%A9, byte by byte.
            uri += '%';
            uri += hex[byte >> 4];
            uri += hex[byte & 0xF];
        }
    }
    return uri;
}

std::string thumbnailFileName(const std::string& uri)
{
    MD5_CTX context;
    MD5Init(&context);
    MD5Update(&context, reinterpret_cast<const std::uint8_t*>(uri.data()), uri.size());
    // Room for 32 hexadecimal digits and the closing null that MD5End writes.
    char digest[MD5_DIGEST_STRING_LENGTH];
    MD5End(&context, digest);
    return std::string(digest) + ".png";
}

std::string ThumbnailCache::defaultFolder(ThumbnailKind kind)
{
    // The standard counts XDG_CACHE_HOME only when it is an absolute path.
    const char* cache = std::getenv("XDG_CACHE_HOME");
    std::string base;
    if (cache && cache[0] == '/') {
        base = cache;
    } else {
        // Reached when the variable is unset, empty or relative. Without a home either, the empty
        // result makes a cache that keeps nothing.
        Ref<NSString> home = NSHomeDirectory();
        if (!home || home->UTF8String().empty())
            return {};
        base = home->UTF8String() + "/.cache";
    }
    return base + "/thumbnails/" + folderNameOf(kind);
}

ThumbnailCache ThumbnailCache::ofKind(ThumbnailKind kind) const
{
    // The same kind keeps its folder, whatever that is called, and a cache without a folder stays
    // without one.
    if (kind == kind_ || folder_.empty())
        return ThumbnailCache(folder_, kind);
    // Only the last name is exchanged: "/c/thumbnails/normal" becomes "/c/thumbnails/large". A
    // folder without a slash gives just the kind's name.
    const std::size_t slash = folder_.find_last_of('/');
    const std::string parent = slash == std::string::npos ? std::string() : folder_.substr(0, slash + 1);
    return ThumbnailCache(parent + folderNameOf(kind), kind);
}

std::string ThumbnailCache::pathFor(const Photo& photo) const
{
    return folder_ + "/" + thumbnailFileName(fileURI(photo.path));
}

Thumbnail ThumbnailCache::read(const Photo& photo) const
{
    if (folder_.empty())
        return {};
    const std::string path = pathFor(photo);
    struct stat status{};
    // Checked before the file is loaded, so that neither a folder or pipe under that name nor an
    // oversized file is read into memory.
    if (stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode) ||
        static_cast<std::uint64_t>(status.st_size) > largestCacheFile)
        return {};
    Ref<NSData> data = NSData::dataWithContentsOfFile(path);
    if (!data)
        return {};
    return cachedThumbnail(data, photo);
}

Thumbnail cachedThumbnail(NSData* data, const Photo& photo)
{
    // What it is for and its size are checked before any pixel is decoded.
    Ref<CGImageSource> source = CGImageSourceCreateWithData(data);
    imageio::Properties properties;
    std::string failure;
    if (!source || !source->properties(properties, failure) || properties.format != imageio::Format::png ||
        properties.width > largestCachedSide || properties.height > largestCachedSide)
        return {};
    bool uriMatches = false;
    bool modifiedMatches = false;
    bool sizeMatches = true;   // a thumbnail without a size is checked by its time alone
    // Entries under other keys are passed over, and of a repeated key the last one decides. URI
    // and time start as unmatched, so a file lacking either is refused.
    for (const imageio::TextEntry& text : properties.text) {
        if (text.key == uriKey)
            uriMatches = text.value == fileURI(photo.path);
        else if (text.key == modifiedKey)
            modifiedMatches = text.value == std::to_string(photo.modified);
        else if (text.key == sizeKey)
            sizeMatches = text.value == std::to_string(photo.size);
    }
    if (!uriMatches || !modifiedMatches || !sizeMatches)
        return {};
    std::string brokenOff;
    Ref<CGImage> image = source->createImage(failure, &brokenOff);
    // An image that breaks off partway is refused rather than shown in part, and the decoded size
    // is held to the same limit as the announced one.
    if (!image || !brokenOff.empty() || CGImageGetWidth(image) > largestCachedSide ||
        CGImageGetHeight(image) > largestCachedSide)
        return {};
    return thumbnailOf(image);
}

bool ThumbnailCache::write(const Photo& photo, const Thumbnail& thumbnail, std::string& failure) const
{
    // Nothing to keep is not a failure, so the caller has nothing to log.
    if (folder_.empty() || thumbnail.empty())
        return true;
    if (!makeFolders(folder_, failure))
        return false;
    const std::string path = pathFor(photo);
    // Files only the user may read; a thumbnail is remade from its photo, so
    // it is not flushed to the disk.
    std::unique_ptr<StagedFile> file = StagedFile::create(path, failure, {.durable = false, .permissions = 0600});
    if (!file) {
        failure = path + ": " + failure;
        return false;
    }
    // The values are formed just as cachedThumbnail forms them for its comparison; change both
    // together. The commit comes only after a complete PNG.
    if (!writePNG(*file, thumbnail, fileURI(photo.path), std::to_string(photo.modified), std::to_string(photo.size)) ||
        !file->commit()) {
        // An error raised by libpng itself may leave the file without a reason, hence the
        // fallback.
        failure = path + ": " + (file->failure().empty() ? "cannot be written" : file->failure());
        return false;
    }
    return true;
}

}
