// JPEG through libjpeg-turbo, with the EXIF orientation and thumbnail and
// the colour profile (ICC, in APP2 segments).
//
// libjpeg reports errors by longjmp. Every frame it may jump over holds plain
// data only: the state lives in a JPEGSession on the heap, owned by the
// caller, and each step that can fail is a function of its own that takes
// the session, calls setjmp first and declares nothing with a destructor.

#include "ImageIO/ColorProfile.h"
#include "ImageIO/ConversionBehind.h"
#include "ImageIO/Decoding.h"
#include "ImageIO/EXIFMetadata.h"

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include <jpeglib.h>
#include <jerror.h>

namespace imageio {

namespace {

// Files with hundreds of progressive scans take minutes to decode and are
// never written by a camera or an editor.
constexpr int maxScans = 500;
// libjpeg's own memory (progressive coefficients, working rows): this much
// beyond 8 bytes a pixel, room for four full-size components.
constexpr long workingMemory = 16L << 20;
// An ICC profile's APP2 segment: this, its part's number from 1, how many
// parts there are, then the part.
constexpr char iccMark[] = "ICC_PROFILE";
constexpr std::size_t iccHeader = sizeof iccMark + 2;
constexpr int maxICCParts = 255;

struct JPEGSession {
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    jpeg_source_mgr source{};
    jpeg_progress_mgr progress{};
    std::jmp_buf jump{};
    bool created = false;
    bool ranDry = false;
    // The entropy decoder needed bits the file does not hold (it broke off,
    // or a marker cut a scan short): what follows is filled with zeros.
    bool scanCutShort = false;
    char message[JMSG_LENGTH_MAX] = {};
    char warning[JMSG_LENGTH_MAX] = {};
    const JOCTET* exif = nullptr;
    std::size_t exifSize = 0;
    // The profile's parts, where they lie in the file, by number.
    const JOCTET* iccParts[maxICCParts + 1] = {};
    std::size_t iccSizes[maxICCParts + 1] = {};
    int iccPartCount = 0;
    bool iccDamaged = false;
    std::size_t goodRows = 0;
    // A progressive file shrunk by 8 needs only each block's average: its
    // first scans. The rest of the file is left unread.
    bool averagesOnly = false;

    JPEGSession() = default;
    JPEGSession(const JPEGSession&) = delete;
    JPEGSession& operator=(const JPEGSession&) = delete;
    ~JPEGSession()
    {
        if (created)
            jpeg_destroy_decompress(&info);
    }
};

JPEGSession* sessionOf(j_common_ptr info) { return static_cast<JPEGSession*>(info->client_data); }
JPEGSession* sessionOf(j_decompress_ptr info) { return static_cast<JPEGSession*>(info->client_data); }

void failWith(j_common_ptr info)
{
    JPEGSession* session = sessionOf(info);
    info->err->format_message(info, session->message);
    std::longjmp(session->jump, 1);
}

void noteMessage(j_common_ptr info, int level)
{
    if (level >= 0)
        return;   // trace messages
    JPEGSession* session = sessionOf(info);
    ++info->err->num_warnings;
    if (info->err->msg_code == JWRN_HIT_MARKER)
        session->scanCutShort = true;
    if (session->warning[0] == '\0')
        info->err->format_message(info, session->warning);
}

void printNothing(j_common_ptr) {}

void startSource(j_decompress_ptr) {}
void endSource(j_decompress_ptr) {}

// The whole file is in memory: running out means the file broke off. An end
// marker lets libjpeg finish what it has.
boolean refillSource(j_decompress_ptr info)
{
    static const JOCTET endOfImage[2] = {0xFF, JPEG_EOI};
    sessionOf(info)->ranDry = true;
    info->src->next_input_byte = endOfImage;
    info->src->bytes_in_buffer = sizeof endOfImage;
    return TRUE;
}

void skipSource(j_decompress_ptr info, long count)
{
    if (count <= 0)
        return;
    if (static_cast<unsigned long>(count) > info->src->bytes_in_buffer) {
        refillSource(info);
        return;
    }
    info->src->next_input_byte += count;
    info->src->bytes_in_buffer -= static_cast<std::size_t>(count);
}

void watchScans(j_common_ptr common)
{
    if (!common->is_decompressor)
        return;
    auto* info = reinterpret_cast<j_decompress_ptr>(common);
    if (info->input_scan_number > maxScans) {
        JPEGSession* session = sessionOf(common);
        std::snprintf(session->message, sizeof session->message, "more than %d scans", maxScans);
        std::longjmp(session->jump, 1);
    }
}

// The payload of the application segment libjpeg is at, where it lies in
// the file (`present` of its bytes are there), and the segment skipped.
// False when libjpeg must wait for data, which it never does here.
boolean takeSegment(j_decompress_ptr info, const JOCTET*& payload, std::size_t& size, std::size_t& present)
{
    JPEGSession* session = sessionOf(info);
    jpeg_source_mgr* source = info->src;
    payload = nullptr;
    size = present = 0;
    if (source->bytes_in_buffer < 2 && !source->fill_input_buffer(info))
        return FALSE;
    if (session->ranDry)
        return TRUE;
    const std::size_t length = (std::size_t{source->next_input_byte[0]} << 8) | source->next_input_byte[1];
    source->next_input_byte += 2;
    source->bytes_in_buffer -= 2;
    size = length >= 2 ? length - 2 : 0;
    present = std::min(size, source->bytes_in_buffer);
    payload = source->next_input_byte;
    skipSource(info, static_cast<long>(size));
    return TRUE;
}

// APP1 segments: the first that holds EXIF is remembered where it lies in
// the file; nothing is copied or kept for the rest.
boolean findEXIF(j_decompress_ptr info)
{
    JPEGSession* session = sessionOf(info);
    const JOCTET* payload = nullptr;
    std::size_t size = 0, present = 0;
    if (!takeSegment(info, payload, size, present))
        return FALSE;
    if (!session->exif && present >= 6 && std::memcmp(payload, "Exif\0\0", 6) == 0) {
        session->exif = payload;
        session->exifSize = present;
    }
    return TRUE;
}

// APP2 segments that hold parts of an ICC profile, remembered by number;
// parts that disagree on their count, repeat a number or break off damage it.
boolean findICC(j_decompress_ptr info)
{
    JPEGSession* session = sessionOf(info);
    const JOCTET* payload = nullptr;
    std::size_t size = 0, present = 0;
    if (!takeSegment(info, payload, size, present))
        return FALSE;
    if (present < iccHeader || std::memcmp(payload, iccMark, sizeof iccMark) != 0)
        return TRUE;
    const int number = payload[sizeof iccMark];
    const int count = payload[sizeof iccMark + 1];
    if (number == 0 || number > count || (session->iccPartCount != 0 && count != session->iccPartCount) ||
        session->iccParts[number] || present < size) {
        session->iccDamaged = true;
        return TRUE;
    }
    session->iccPartCount = count;
    session->iccParts[number] = payload + iccHeader;
    session->iccSizes[number] = present - iccHeader;
    return TRUE;
}

bool readHeader(JPEGSession* session, const std::uint8_t* bytes, std::size_t size)
{
    if (setjmp(session->jump))
        return false;
    session->info.err = jpeg_std_error(&session->errors);
    session->errors.error_exit = failWith;
    session->errors.emit_message = noteMessage;
    session->errors.output_message = printNothing;
    session->info.client_data = session;
    jpeg_create_decompress(&session->info);
    session->created = true;

    session->source.next_input_byte = bytes;
    session->source.bytes_in_buffer = size;
    session->source.init_source = startSource;
    session->source.fill_input_buffer = refillSource;
    session->source.skip_input_data = skipSource;
    session->source.resync_to_restart = jpeg_resync_to_restart;
    session->source.term_source = endSource;
    session->info.src = &session->source;
    session->progress.progress_monitor = watchScans;
    session->info.progress = &session->progress;
    jpeg_set_marker_processor(&session->info, JPEG_APP0 + 1, findEXIF);
    jpeg_set_marker_processor(&session->info, JPEG_APP0 + 2, findICC);

    jpeg_read_header(&session->info, TRUE);
    return true;
}

bool computeOutputSize(JPEGSession* session)
{
    if (setjmp(session->jump))
        return false;
    jpeg_calc_output_dimensions(&session->info);
    return true;
}

bool hasEveryAverage(const jpeg_decompress_struct* info)
{
    for (int component = 0; component < info->num_components; ++component)
        if (info->coef_bits[component][0] < 0)
            return false;
    return true;
}

// Reads scans up to the end of the first one after which every component
// has its averages (DC coefficients), and yields its number: the rows are
// then made from these scans, and nothing after them is read.
int readAverages(jpeg_decompress_struct* info)
{
    bool complete = hasEveryAverage(info);
    for (;;) {
        const int event = jpeg_consume_input(info);
        if (event == JPEG_REACHED_EOI || event == JPEG_SUSPENDED)
            return info->input_scan_number;
        if (event == JPEG_REACHED_SOS) {
            if (complete)
                return info->input_scan_number - 1;
            complete = hasEveryAverage(info);
        }
    }
}

// Starts the decompression (for averages only, the first scan's, where the
// session asks for them); false when libjpeg gave up.
bool startRows(JPEGSession* session)
{
    if (setjmp(session->jump))
        return false;
    jpeg_decompress_struct* info = &session->info;
    info->buffered_image = session->averagesOnly;
    jpeg_start_decompress(info);
    if (session->averagesOnly)
        jpeg_start_output(info, readAverages(info));
    return true;
}

// The next rows, at most 16 and at most `wanted`, into `rows`, bytesPerRow
// apart: how many came in `got`; false when libjpeg gave up.
bool readRowBatch(JPEGSession* session, std::uint8_t* rows, std::size_t bytesPerRow, std::size_t wanted,
                  JDIMENSION& got)
{
    JSAMPROW pointers[16];
    const auto asked = static_cast<JDIMENSION>(std::min<std::size_t>(16, wanted));
    for (JDIMENSION i = 0; i < asked; ++i)
        pointers[i] = rows + std::size_t{i} * bytesPerRow;
    if (setjmp(session->jump))
        return false;
    got = jpeg_read_scanlines(&session->info, pointers, asked);
    return true;
}

// Rows are read until a scan breaks off: then only the rows finished before
// the break count (a progressive file is whole by then: libjpeg reads all
// its scans before the first row). A file that ends where its last scan
// does, short of only its end marker, is whole.
bool readRows(JPEGSession* session, std::uint8_t* pixels, std::size_t bytesPerRow, ConversionBehind* converting)
{
    if (!startRows(session))
        return false;
    jpeg_decompress_struct* info = &session->info;
    const bool multiScan = jpeg_has_multiple_scans(info);
    while (info->output_scanline < info->output_height) {
        const JDIMENSION first = info->output_scanline;
        JDIMENSION got = 0;
        if (!readRowBatch(session, pixels + std::size_t{first} * bytesPerRow, bytesPerRow,
                          info->output_height - first, got))
            return false;
        converting->rowsFinished(info->output_scanline);
        if ((session->scanCutShort && !multiScan) || got == 0) {
            session->goodRows = first;
            return true;
        }
        session->goodRows = info->output_scanline;
    }
    return true;
}

// Ink to light. Adobe's files store the inks inverted (255 is no ink).
void convertCMYK(std::uint8_t* rows, std::size_t bytesPerRow, std::size_t width, std::size_t count, bool inverted)
{
    for (std::size_t y = 0; y < count; ++y) {
        std::uint8_t* pixel = rows + y * bytesPerRow;
        for (std::size_t x = 0; x < width; ++x, pixel += 4) {
            unsigned ink[4] = {pixel[0], pixel[1], pixel[2], pixel[3]};
            if (!inverted)
                for (unsigned& value : ink)
                    value = 255 - value;
            for (int c = 0; c < 3; ++c)
                pixel[c] = static_cast<std::uint8_t>((ink[c] * ink[3] + 127) / 255);
            pixel[3] = 255;
        }
    }
}

std::string failureOf(const JPEGSession& session) { return std::string("broken JPEG data (") + session.message + ")"; }

bool openSession(JPEGSession& session, Input input, std::string& failure)
{
    if (!readHeader(&session, input.bytes, input.size)) {
        failure = failureOf(session);
        return false;
    }
    return true;
}

// Sides of the stored image, before the orientation is applied.
bool storedSize(const JPEGSession& session, const Request& request, std::string& failure)
{
    return checkSize(session.info.image_width, session.info.image_height, request.maxPixels, failure);
}

// The largest of libjpeg's reductions (1/8, 1/4, 1/2) for whose divisor
// `fits` holds; 1 (no reduction) where none does.
template <class Fits>
unsigned largestReduction(Fits fits)
{
    for (unsigned denominator = 8; denominator > 1; denominator /= 2)
        if (fits(std::uint64_t{denominator}))
            return denominator;
    return 1;
}

// For a thumbnail: the long side, reduced (rounded up, as libjpeg does), stays at least `wanted`.
unsigned reductionKeepingLongSide(std::size_t width, std::size_t height, std::size_t wanted)
{
    const std::uint64_t longSide = std::max(width, height);
    return largestReduction([&](std::uint64_t denominator) { return (longSide + denominator - 1) / denominator >= wanted; });
}

// For a drawing: the rows, reduced, stay at least as large as the destination on either side.
unsigned reductionCoveringDestination(std::size_t width, std::size_t height, std::size_t destinationWidth,
                                      std::size_t destinationHeight)
{
    return largestReduction([&](std::uint64_t denominator) {
        return destinationWidth * denominator <= width && destinationHeight * denominator <= height;
    });
}

// The profile's parts joined in order; empty when there is none, or, with
// the problem, when it is damaged.
std::vector<std::uint8_t> iccProfileOf(const JPEGSession& session, std::string& problem)
{
    std::vector<std::uint8_t> profile;
    for (int number = 1; number <= session.iccPartCount; ++number) {
        if (!session.iccParts[number]) {
            problem = "damaged colour profile ignored (part " + std::to_string(number) + " of " +
                      std::to_string(session.iccPartCount) + " is missing)";
            return {};
        }
        profile.insert(profile.end(), session.iccParts[number], session.iccParts[number] + session.iccSizes[number]);
    }
    if (session.iccDamaged) {
        problem = "damaged colour profile ignored (its parts disagree, or break off)";
        return {};
    }
    return profile;
}

// The rows libjpeg gives once setOutputColours chose them.
PixelLayout layoutOf(const jpeg_decompress_struct& info)
{
    if (info.out_color_space != JCS_CMYK)
        return PixelLayout::rgba;
    return info.saw_Adobe_marker ? PixelLayout::invertedCMYK : PixelLayout::cmyk;
}

ColorConversion conversionFor(const std::vector<std::uint8_t>& profile, PixelLayout layout, std::string& problem)
{
    if (profile.empty())
        return {};
    return ColorConversion::fromICC(profile.data(), profile.size(), layout, problem);
}

bool decodeEmbeddedThumbnail(const EXIFMetadata& exif, const JPEGSession& main, const std::vector<std::uint8_t>& profile,
                             const Request& request, Decoded& decoded);

// What a decode that read its rows says: empty for a whole, sound file.
// `rest`: how the rows it could not read are shown.
std::string warningOf(const JPEGSession& session, bool complete, const char* rest)
{
    if (!complete)
        return failureOf(session) + rest;
    if (session.ranDry)
        return std::string("the JPEG data ends early") + rest;
    if (session.warning[0] != '\0')
        return std::string("damaged JPEG data (") + session.warning + ")" + rest;
    return {};
}

// RGBX, or CMYK to be turned into it; libjpeg's memory bounded by the image.
bool setOutputColours(jpeg_decompress_struct& info, std::string& failure)
{
    switch (info.jpeg_color_space) {
    case JCS_GRAYSCALE:
    case JCS_RGB:
    case JCS_YCbCr:
        info.out_color_space = JCS_EXT_RGBX;
        break;
    case JCS_CMYK:
    case JCS_YCCK:
        info.out_color_space = JCS_CMYK;
        break;
    default:
        failure = "a JPEG colour space that is not shown (" + std::to_string(info.num_components) + " components)";
        return false;
    }
    info.mem->max_memory_to_use = workingMemory + 8L * static_cast<long>(info.image_width) * info.image_height;
    return true;
}

// A thumbnail's decode: libjpeg's largest reduction that keeps the long side
// at least `wanted`; at 1/8 of a progressive file, its first scan's
// averages alone.
void reduceForThumbnail(JPEGSession& session, std::size_t wanted)
{
    jpeg_decompress_struct& info = session.info;
    info.scale_num = 1;
    info.scale_denom = reductionKeepingLongSide(info.image_width, info.image_height, wanted);
    info.do_fancy_upsampling = info.scale_denom == 1;
    session.averagesOnly = info.progressive_mode && info.scale_denom == 8;
    info.do_block_smoothing = !session.averagesOnly;
}

// The session's rows into the canvas, in sRGB, what the file lacks filled
// in; false when not even its first rows are there.
bool readCanvas(JPEGSession& session, const ColorConversion& colour, Decoded& decoded, std::size_t maxPixels,
                std::string& failure)
{
    jpeg_decompress_struct& info = session.info;
    Canvas& canvas = decoded.canvas;
    if (!canvas.allocate(info.output_width, info.output_height, maxPixels, false, failure))
        return false;
    ConversionBehind converting(colour, canvas.row(0), canvas.width(), canvas.bytesPerRow());
    const bool complete = readRows(&session, canvas.row(0), canvas.bytesPerRow(), &converting);
    converting.finish(session.goodRows);
    if (session.goodRows == 0) {
        failure = complete ? "the JPEG data breaks off before its first rows" : failureOf(session);
        return false;
    }
    // Without a profile of their own, inks become light by the simple sum.
    if (info.out_color_space == JCS_CMYK && !colour)
        convertCMYK(canvas.row(0), canvas.bytesPerRow(), canvas.width(), session.goodRows, info.saw_Adobe_marker);
    canvas.fillMissingFrom(session.goodRows);
    decoded.warning = warningOf(session, complete, session.goodRows < canvas.height() ? canvas.missingPartNote() : "");
    return true;
}

// The image of a session whose header is read.
bool decodeOpened(std::unique_ptr<JPEGSession> session, const Request& request, Decoded& decoded,
                  std::string& failure, bool mayUseEmbedded)
{
    if (!storedSize(*session, request, failure))
        return false;
    const EXIFMetadata exif = readEXIF(session->exif, session->exifSize, mayUseEmbedded && request.thumbnailSize > 0);
    std::string profileProblem;
    const std::vector<std::uint8_t> profile = iccProfileOf(*session, profileProblem);
    if (!exif.thumbnail.empty() && decodeEmbeddedThumbnail(exif, *session, profile, request, decoded))
        return true;
    if (request.embeddedOnly) {
        failure = "no thumbnail beside the image";
        return false;
    }
    if (!setOutputColours(session->info, failure))
        return false;
    if (request.thumbnailSize > 0)
        reduceForThumbnail(*session, request.thumbnailSize);
    if (!computeOutputSize(session.get())) {
        failure = failureOf(*session);
        return false;
    }
    const ColorConversion colour = conversionFor(profile, layoutOf(session->info), profileProblem);
    if (!readCanvas(*session, colour, decoded, request.maxPixels, failure))
        return false;
    addProfileProblem(decoded.warning, profileProblem);
    decoded.orientation = exif.orientation;
    return true;
}

// A camera's thumbnail stands in when it is large enough and has the photo's
// shape (some are letterboxed to 160 x 120 whatever the photo's shape). It
// is in the photo's colours: the photo's profile converts it.
bool decodeEmbeddedThumbnail(const EXIFMetadata& exif, const JPEGSession& main, const std::vector<std::uint8_t>& profile,
                             const Request& request, Decoded& decoded)
{
    const Input input{exif.thumbnail.data(), exif.thumbnail.size()};
    std::string ignored;
    auto probe = std::make_unique<JPEGSession>();
    if (!openSession(*probe, input, ignored))
        return false;
    const double width = probe->info.image_width;
    const double height = probe->info.image_height;
    if (std::max(width, height) < static_cast<double>(request.thumbnailSize))
        return false;
    const double photoShape = static_cast<double>(main.info.image_width) / main.info.image_height;
    if (std::abs(width / height - photoShape) > 0.02 * photoShape)
        return false;
    const bool ownProfile = probe->iccPartCount > 0 || probe->iccDamaged;
    Request whole = request;
    whole.embeddedOnly = false;
    Decoded thumbnail;
    if (!decodeOpened(std::move(probe), whole, thumbnail, ignored, false) || !thumbnail.warning.empty())
        return false;
    const ColorConversion colour = ownProfile ? ColorConversion() : conversionFor(profile, PixelLayout::rgba, ignored);
    Canvas& canvas = thumbnail.canvas;
    colour.convert(canvas.row(0), canvas.width(), canvas.height(), canvas.bytesPerRow());
    decoded.canvas = std::move(canvas);
    decoded.orientation = exif.orientation;
    return true;
}


// Rows read as the caller asks for them, the way readRows reads them.
class JPEGRowStream final : public RowStream {
public:
    JPEGRowStream(std::unique_ptr<JPEGSession> session, ColorConversion colour, std::string profileProblem)
        : session_(std::move(session)), multiScan_(jpeg_has_multiple_scans(&session_->info) != 0),
          colour_(std::move(colour)), profileProblem_(std::move(profileProblem))
    {
        warning_ = profileProblem_;
    }

    std::size_t width() const override { return session_->info.output_width; }
    std::size_t height() const override { return session_->info.output_height; }

    void read(std::uint8_t* rows, std::size_t bytesPerRow, std::size_t count) override
    {
        jpeg_decompress_struct& info = session_->info;
        std::size_t done = 0;
        while (done < count && !broken_ && info.output_scanline < info.output_height) {
            JDIMENSION got = 0;
            const bool failed = !readRowBatch(session_.get(), rows + done * bytesPerRow, bytesPerRow, count - done, got);
            if (failed || (session_->scanCutShort && !multiScan_) || got == 0) {
                broken_ = true;
                failed_ = failed;
                break;
            }
            if (info.out_color_space == JCS_CMYK && !colour_)
                convertCMYK(rows + done * bytesPerRow, bytesPerRow, width(), got, info.saw_Adobe_marker);
            done += got;
        }
        colour_.convert(rows, width(), done, bytesPerRow);
        rowsFromFile_ += done;
        if (done < count)
            fillMissingRows(rows + done * bytesPerRow, bytesPerRow, width(), count - done, true);
        if (broken_ || info.output_scanline == info.output_height) {
            warning_ = warningOf(*session_, !failed_, broken_ ? missingPartNote(true) : "");
            addProfileProblem(warning_, profileProblem_);
        }
    }

private:
    std::unique_ptr<JPEGSession> session_;
    bool multiScan_;
    ColorConversion colour_;
    std::string profileProblem_;
    bool broken_ = false;   // no more rows come from the file
    bool failed_ = false;   // libjpeg gave up on it
};

}

std::unique_ptr<RowStream> streamJPEG(Input input, const Request& request, std::size_t destinationWidth,
                                      std::size_t destinationHeight, std::string& failure)
{
    auto session = std::make_unique<JPEGSession>();
    if (!openSession(*session, input, failure) || !storedSize(*session, request, failure))
        return nullptr;
    jpeg_decompress_struct& info = session->info;
    if (isTurned(readEXIF(session->exif, session->exifSize, false).orientation)) {
        failure = "its rows are stored turned";
        return nullptr;
    }
    if (!setOutputColours(info, failure))
        return nullptr;
    info.scale_num = 1;
    info.scale_denom = reductionCoveringDestination(info.image_width, info.image_height, destinationWidth, destinationHeight);
    if (!computeOutputSize(session.get()) || !startRows(session.get())) {
        failure = failureOf(*session);
        return nullptr;
    }
    std::string profileProblem;
    ColorConversion colour = conversionFor(iccProfileOf(*session, profileProblem), layoutOf(info), profileProblem);
    return std::make_unique<JPEGRowStream>(std::move(session), std::move(colour), std::move(profileProblem));
}

bool readJPEGProperties(Input input, const Request& request, Properties& properties, std::string& failure)
{
    auto session = std::make_unique<JPEGSession>();
    // The size is known from the frame header on: a file that breaks off
    // after it still has its properties.
    const bool sized = openSession(*session, input, failure) || (session->ranDry && session->info.image_width > 0);
    if (!sized || !storedSize(*session, request, failure))
        return false;
    const EXIFMetadata exif = readEXIF(session->exif, session->exifSize, false);
    properties.format = Format::jpeg;
    setUprightSize(properties, session->info.image_width, session->info.image_height, exif.orientation);
    properties.hasAlpha = false;
    // A progressive file's rows come only once all its scans are read: it is decoded whole.
    properties.rowsInOrder = !isTurned(exif.orientation) && !session->info.progressive_mode;
    return true;
}

bool decodeJPEG(Input input, const Request& request, Decoded& decoded, std::string& failure)
{
    auto session = std::make_unique<JPEGSession>();
    return openSession(*session, input, failure) && decodeOpened(std::move(session), request, decoded, failure, true);
}

}
