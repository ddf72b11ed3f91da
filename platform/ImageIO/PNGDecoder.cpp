// PNG through libpng: every colour type and depth becomes 8-bit RGBA,
// turned upright by the orientation in its EXIF (an eXIf chunk before the
// image data), in sRGB when an iCCP chunk holds its colour profile (gAMA and
// cHRM alone are left as they are).
//
// libpng reports errors by longjmp. Every frame it may jump over holds plain
// data only: the state lives in a PNGSession on the heap, owned by the
// caller, and each step that can fail is a function of its own that takes
// the session, calls setjmp first and declares nothing with a destructor.

#include "ImageIO/ColorProfile.h"
#include "ImageIO/ConversionBehind.h"
#include "ImageIO/Decoding.h"
#include "ImageIO/EXIFMetadata.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <png.h>

namespace imageio {

namespace {

// Ancillary chunks (text, profiles) that libpng keeps: at most this many, this large.
constexpr png_uint_32 maxCachedChunks = 256;
constexpr png_alloc_size_t maxChunkBytes = 8u << 20;
// Sides libpng accepts at all; the pixel count is checked against the source's limit.
constexpr png_uint_32 maxSide = 1u << 24;
// Image data is read this much at a time, so a file that breaks off loses
// at most this much of it.
constexpr std::size_t imageDataReadSize = 1024;
// Deflate's densest code makes 258 bytes of two bits (a length code and a
// distance code of a bit each): its data is never less than 1/1032 of the
// bytes it inflates to. Those bytes are the filtered rows, a filter byte and the samples
// of each (an interlaced image has at least as many), so a file whose data
// is shorter than that cannot hold the image its header claims, however
// smooth; it is refused before its pixels are allocated.
constexpr std::uint64_t maxDeflateRatio = 1032;

struct PNGSession {
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::jmp_buf jump{};
    char message[256] = {};
    char profileWarning[256] = {};   // libpng's, when it dropped the iCCP chunk
    const std::uint8_t* bytes = nullptr;
    std::size_t size = 0;
    std::size_t position = 0;
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int bitDepth = 0;
    int colorType = 0;
    int interlace = 0;
    bool hasAlpha = false;
    int passes = 1;
    std::size_t rowBytes = 0;
    std::size_t storedRowBytes = 0;   // of a row as the file holds it, before the filter byte
    std::size_t rowsDone = 0;   // rows of the last pass begun, or of the only pass
    int passesBegun = 0;

    PNGSession() = default;
    PNGSession(const PNGSession&) = delete;
    PNGSession& operator=(const PNGSession&) = delete;
    ~PNGSession()
    {
        if (png)
            png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    }
};

PNGSession* sessionOf(png_structp png) { return static_cast<PNGSession*>(png_get_error_ptr(png)); }

void failWith(png_structp png, png_const_charp message)
{
    PNGSession* session = sessionOf(png);
    std::snprintf(session->message, sizeof session->message, "%s", message);
    std::longjmp(session->jump, 1);
}

// Warnings are not shown, but for the profile's: libpng drops an iCCP chunk
// it finds damaged with one.
void noteWarning(png_structp png, png_const_charp message)
{
    PNGSession* session = sessionOf(png);
    if (session->profileWarning[0] == '\0' && std::strncmp(message, "iCCP", 4) == 0)
        std::snprintf(session->profileWarning, sizeof session->profileWarning, "%s", message);
}

// libpng allocates a chunk's buffer at the length its header claims, before
// it reads the chunk: a few bytes claiming gigabytes would have it ask for
// gigabytes. Nothing a file needs is larger than all its bytes inflated at
// deflate's densest, or a row of its pixels at their widest (8 bytes a
// pixel), so larger requests are refused; libpng then fails as when memory
// runs out (a text chunk is dropped, the image is refused).
constexpr std::uint64_t allocationSlack = 64 * 1024;

png_voidp allocate(png_structp png, png_alloc_size_t size)
{
    const auto* session = static_cast<const PNGSession*>(png_get_mem_ptr(png));
    std::uint64_t limit = std::uint64_t{session->size} * maxDeflateRatio;
    if (session->info)
        limit = std::max<std::uint64_t>(limit, std::uint64_t{png_get_image_width(png, session->info)} * 8);
    return size <= limit + allocationSlack ? std::malloc(size) : nullptr;
}

void deallocate(png_structp, png_voidp pointer)
{
    std::free(pointer);
}

void readBytes(png_structp png, png_bytep out, png_size_t count)
{
    auto* session = static_cast<PNGSession*>(png_get_io_ptr(png));
    if (count > session->size - session->position)
        png_error(png, "the PNG data ends early");
    std::memcpy(out, session->bytes + session->position, count);
    session->position += count;
}

bool readHeader(PNGSession* session)
{
    if (setjmp(session->jump))
        return false;
    session->png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, session, failWith, noteWarning, session,
                                            allocate, deallocate);
    if (!session->png) {
        std::snprintf(session->message, sizeof session->message, "libpng could not start");
        return false;
    }
    session->info = png_create_info_struct(session->png);
    if (!session->info) {
        std::snprintf(session->message, sizeof session->message, "libpng could not start");
        return false;
    }
    png_set_user_limits(session->png, maxSide, maxSide);
    png_set_chunk_cache_max(session->png, maxCachedChunks);
    png_set_chunk_malloc_max(session->png, maxChunkBytes);
    png_set_compression_buffer_size(session->png, imageDataReadSize);
    png_set_read_fn(session->png, session, readBytes);
    png_read_info(session->png, session->info);
    png_get_IHDR(session->png, session->info, &session->width, &session->height, &session->bitDepth,
                 &session->colorType, &session->interlace, nullptr, nullptr);
    session->hasAlpha = (session->colorType & PNG_COLOR_MASK_ALPHA) != 0 ||
                        png_get_valid(session->png, session->info, PNG_INFO_tRNS) != 0;
    session->storedRowBytes = png_get_rowbytes(session->png, session->info);
    return true;
}

// 1 when the file holds no EXIF, or EXIF that tells no orientation.
Orientation orientationOf(const PNGSession& session)
{
    png_bytep exif = nullptr;
    png_uint_32 size = 0;
    if (png_get_eXIf_1(session.png, session.info, &size, &exif) == 0 || !exif)
        return 1;
    return readTIFFEXIF(exif, size).orientation;
}

// The colour profile's conversion to sRGB for the RGBA rows, none without
// one (or with an sRGB chunk, which says the image is sRGB).
ColorConversion conversionOf(const PNGSession& session, std::string& problem)
{
    png_charp name = nullptr;
    int compression = 0;
    png_bytep profile = nullptr;
    png_uint_32 size = 0;
    int intent = 0;
    if (png_get_sRGB(session.png, session.info, &intent) != 0)
        return {};
    if (png_get_iCCP(session.png, session.info, &name, &compression, &profile, &size) == 0 || !profile) {
        if (session.profileWarning[0] != '\0')
            problem = std::string("damaged colour profile ignored (") + session.profileWarning + ")";
        return {};
    }
    return ColorConversion::fromICC(profile, size, PixelLayout::rgba, problem);
}

// The text chunks libpng has read so far, zTXt inflated by libpng within its chunk limits.
std::vector<TextEntry> textOf(const PNGSession& session)
{
    png_textp chunks = nullptr;
    const int count = png_get_text(session.png, session.info, &chunks, nullptr);
    std::vector<TextEntry> text;
    for (int i = 0; i < count && chunks; ++i) {
        const png_text& chunk = chunks[i];
        const bool international = chunk.compression >= PNG_ITXT_COMPRESSION_NONE;
        const std::size_t length = international ? chunk.itxt_length : chunk.text_length;
        text.push_back({chunk.key ? chunk.key : "", chunk.text ? std::string(chunk.text, length) : std::string()});
    }
    return text;
}

// Palette, grey and low depths expanded, 16 bits reduced, transparency made
// alpha, a filler byte where there is no alpha: always 4 bytes a pixel.
bool setUpRGBA(PNGSession* session)
{
    if (setjmp(session->jump))
        return false;
    png_structp png = session->png;
    if (session->colorType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(png);
    if ((session->colorType & PNG_COLOR_MASK_COLOR) == 0 && session->bitDepth < 8)
        png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, session->info, PNG_INFO_tRNS))
        png_set_tRNS_to_alpha(png);
    if (session->bitDepth == 16)
        png_set_scale_16(png);
    if ((session->colorType & PNG_COLOR_MASK_COLOR) == 0)
        png_set_gray_to_rgb(png);
    if (!session->hasAlpha)
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    session->passes = png_set_interlace_handling(png);
    png_read_update_info(png, session->info);
    session->rowBytes = png_get_rowbytes(png, session->info);
    return true;
}

// Rows are read as libpng's "display" rows: each pass of an interlaced
// image fills the whole image with its pixels spread over the blocks that
// later passes refine, so a file that breaks off after the first pass still
// shows all of the picture, coarser. Rows are whole, and converted behind
// the reading, only when there is one pass.
bool readRows(PNGSession* session, std::uint8_t* pixels, std::size_t bytesPerRow, ConversionBehind* converting)
{
    if (setjmp(session->jump))
        return false;
    for (int pass = 0; pass < session->passes; ++pass) {
        session->passesBegun = pass + 1;
        for (png_uint_32 y = 0; y < session->height; ++y) {
            png_read_row(session->png, nullptr, pixels + std::size_t{y} * bytesPerRow);
            session->rowsDone = std::size_t{y} + 1;
            if (session->passes == 1)
                converting->rowsFinished(session->rowsDone);
        }
    }
    return true;
}

bool openSession(PNGSession& session, Input input, const Request& request, std::string& failure)
{
    session.bytes = input.bytes;
    session.size = input.size;
    if (!readHeader(&session)) {
        failure = std::string("broken PNG data (") + session.message + ")";
        return false;
    }
    return checkSize(session.width, session.height, request.maxPixels, failure);
}

// The bytes after the header hold all the image data there is.
bool holdsImageData(const PNGSession& session, std::string& failure)
{
    const std::uint64_t filtered = std::uint64_t{session.height} * (std::uint64_t{session.storedRowBytes} + 1);
    const std::uint64_t left = session.size - session.position;
    if (filtered <= left * maxDeflateRatio)
        return true;
    failure = "broken PNG data (" + std::to_string(left) + " bytes are too few for " + std::to_string(session.width) +
              " x " + std::to_string(session.height) + " pixels)";
    return false;
}


bool readSomeRows(PNGSession* session, std::uint8_t* rows, std::size_t bytesPerRow, std::size_t count)
{
    if (setjmp(session->jump))
        return false;
    for (std::size_t y = 0; y < count; ++y) {
        png_read_row(session->png, rows + y * bytesPerRow, nullptr);
        ++session->rowsDone;
    }
    return true;
}

// The rows of an image without interlacing, read as the caller asks for them.
class PNGRowStream final : public RowStream {
public:
    PNGRowStream(std::unique_ptr<PNGSession> session, ColorConversion colour, std::string profileProblem)
        : session_(std::move(session)), colour_(std::move(colour)), profileProblem_(std::move(profileProblem))
    {
        warning_ = profileProblem_;
    }

    std::size_t width() const override { return session_->width; }
    std::size_t height() const override { return session_->height; }

    void read(std::uint8_t* rows, std::size_t bytesPerRow, std::size_t count) override
    {
        const bool opaque = !session_->hasAlpha;
        const std::size_t before = session_->rowsDone;
        if (!broken_ && !readSomeRows(session_.get(), rows, bytesPerRow, std::min(count, height() - before))) {
            broken_ = true;
            warning_ = std::string("broken PNG data (") + session_->message + ")" + missingPartNote(opaque);
            addProfileProblem(warning_, profileProblem_);
        }
        const std::size_t read = session_->rowsDone - before;
        rowsFromFile_ += read;
        colour_.convert(rows, width(), read, bytesPerRow);
        if (!opaque)
            premultiplyRows(rows, bytesPerRow, width(), read);
        if (read < count)
            fillMissingRows(rows + read * bytesPerRow, bytesPerRow, width(), count - read, opaque);
    }

private:
    std::unique_ptr<PNGSession> session_;
    ColorConversion colour_;
    std::string profileProblem_;
    bool broken_ = false;
};

}

std::unique_ptr<RowStream> streamPNG(Input input, const Request& request, std::size_t, std::size_t,
                                     std::string& failure)
{
    auto session = std::make_unique<PNGSession>();
    if (!openSession(*session, input, request, failure) || !holdsImageData(*session, failure))
        return nullptr;
    if (session->interlace != PNG_INTERLACE_NONE) {
        failure = "its rows are interlaced";
        return nullptr;
    }
    if (isTurned(orientationOf(*session))) {
        failure = "its rows are stored turned";
        return nullptr;
    }
    if (!setUpRGBA(session.get())) {
        failure = std::string("broken PNG data (") + session->message + ")";
        return nullptr;
    }
    if (session->rowBytes != std::size_t{session->width} * 4) {
        failure = "a PNG layout that could not be made 8-bit RGBA";
        return nullptr;
    }
    std::string profileProblem;
    ColorConversion colour = conversionOf(*session, profileProblem);
    return std::make_unique<PNGRowStream>(std::move(session), std::move(colour), std::move(profileProblem));
}

bool readPNGProperties(Input input, const Request& request, Properties& properties, std::string& failure)
{
    auto session = std::make_unique<PNGSession>();
    if (!openSession(*session, input, request, failure))
        return false;
    properties.format = Format::png;
    setUprightSize(properties, session->width, session->height, orientationOf(*session));
    properties.hasAlpha = session->hasAlpha;
    properties.text = textOf(*session);
    properties.rowsInOrder = session->interlace == PNG_INTERLACE_NONE && !isTurned(properties.orientation);
    return true;
}

bool decodePNG(Input input, const Request& request, Decoded& decoded, std::string& failure)
{
    auto session = std::make_unique<PNGSession>();
    if (!openSession(*session, input, request, failure) || !holdsImageData(*session, failure))
        return false;
    if (!setUpRGBA(session.get())) {
        failure = std::string("broken PNG data (") + session->message + ")";
        return false;
    }
    Canvas& canvas = decoded.canvas;
    const bool interlaced = session->passes > 1;
    if (!canvas.allocate(session->width, session->height, request.maxPixels, false, failure))
        return false;
    if (session->rowBytes != canvas.bytesPerRow()) {
        failure = "a PNG layout that could not be made 8-bit RGBA";
        return false;
    }
    canvas.opaque = !session->hasAlpha;
    std::string profileProblem;
    const ColorConversion colour = conversionOf(*session, profileProblem);
    ConversionBehind converting(colour, canvas.row(0), canvas.width(), canvas.bytesPerRow());
    const bool complete = readRows(session.get(), canvas.row(0), canvas.bytesPerRow(), &converting);
    std::size_t rowsRead = canvas.height();
    if (!complete) {
        // Once the first pass of an interlaced image is done, every row holds some of the picture.
        const bool covered = interlaced && session->passesBegun > 1;
        if (!covered && session->rowsDone == 0) {
            failure = std::string("broken PNG data (") + session->message + ")";
            return false;
        }
        decoded.warning = std::string("broken PNG data (") + session->message + ")" +
                          (covered ? "" : canvas.missingPartNote());
        if (!covered)
            rowsRead = session->rowsDone;
    }
    converting.finish(rowsRead);
    canvas.fillMissingFrom(rowsRead);
    addProfileProblem(decoded.warning, profileProblem);
    if (!canvas.opaque)
        canvas.premultiply(0, canvas.height());
    decoded.orientation = orientationOf(*session);
    return true;
}

}
