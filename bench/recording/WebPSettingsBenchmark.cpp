// What libwebp's lossless settings cost on a recording's frames: each frame
// of a recording, read back, compressed as the WebP recorder compresses it
// (the rectangle that changed, at even coordinates), under every setting in
// turn, the unchanged pixels in it left as they are or made clear. Each
// compression is timed on the thread's CPU clock, so that the load of the
// machine moves the times less; settings take turns frame by frame.

#include "CPUTime.h"
#include "CommandLine.h"
#include "recording/FrameCanvas.h"

#include <webp/demux.h>
#include <webp/encode.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

// Measures CPU time and compressed size for a fixed table of lossless settings over the frames of
// one recording. main decodes the frames in order, finds the rectangle that differs from the
// canvas, and prepares its pixels in two forms. compress then encodes the form a setting asks for
// and adds its time and size to that setting's running totals. Those totals start at zero and are
// turned into a table once the last frame is done. A failure in reading, decoding or encoding is
// thrown, and main ends with status 1.
struct Setting {
    int method;
    float quality;
    bool clearUnchanged;
    double cpuSeconds = 0;
    std::size_t bytes = 0;
};

// libwebp hands over its output in pieces, so the sizes are added up and the bytes themselves
// dropped. custom_ptr must point to a std::size_t.
int countBytes(const std::uint8_t*, std::size_t size, const WebPPicture* picture)
{
    *static_cast<std::size_t*>(picture->custom_ptr) += size;
    // Zero would make WebPEncode stop and report failure.
    return 1;
}

void compress(Setting& setting, std::uint32_t* pixels, int width, int height, int stride)
{
    WebPConfig config;
    WebPConfigInit(&config);
    config.lossless = 1;
    // Keeps the colour values under fully transparent pixels, which the lossless encoder may
    // otherwise change.
    config.exact = 1;
    config.method = setting.method;
    config.quality = setting.quality;
    WebPPicture picture;
    WebPPictureInit(&picture);
    picture.use_argb = 1;
    picture.width = width;
    picture.height = height;
    picture.argb = pixels;
    // Counted in pixels, not bytes.
    picture.argb_stride = stride;
    picture.writer = countBytes;
    picture.custom_ptr = &setting.bytes;
    const double before = bench::threadCPUSeconds();
    const bool encoded = WebPEncode(&config, &picture);
    setting.cpuSeconds += bench::threadCPUSeconds() - before;
    // The pixels stay the caller's: this frees only what libwebp allocated for the picture. It
    // comes before the check so that a failed encoding releases it too.
    WebPPictureFree(&picture);
    if (!encoded)
        throw std::runtime_error("WebPEncode failed");
}

std::vector<std::uint8_t> readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error(path + ": cannot be read");
    // Stream-buffer iterators take every byte as it is, whitespace included; the empty braces are
    // the end iterator.
    return {std::istreambuf_iterator<char>(in), {}};
}

}

int main(int argc, char* argv[])
{
    try {
        const bench::CommandLine options(argc, argv, {"recording"});
        const std::string path = options.text("recording", "");
        if (path.empty())
            throw std::invalid_argument("--recording FILE.webp is needed");
        const std::vector<std::uint8_t> file = readFile(path);
        // Points into file without copying, so file must outlive the decoder; being declared
        // earlier, it is destroyed later.
        const WebPData data{file.data(), file.size()};
        WebPAnimDecoderOptions decoding;
        WebPAnimDecoderOptionsInit(&decoding);
        decoding.color_mode = MODE_BGRA;   // the screen's words, on a little-endian machine
        std::unique_ptr<WebPAnimDecoder, void (*)(WebPAnimDecoder*)> decoder(WebPAnimDecoderNew(&data, &decoding),
                                                                             &WebPAnimDecoderDelete);
        WebPAnimInfo info;
        if (!decoder || !WebPAnimDecoderGetInfo(decoder.get(), &info))
            throw std::runtime_error(path + ": not an animated WebP image");
        const int width = static_cast<int>(info.canvas_width);
        const int height = static_cast<int>(info.canvas_height);

        // Six pairs of method and quality, first with unchanged pixels kept, then with them clear:
        // twelve settings.
        std::vector<Setting> settings;
        for (const bool clear : {false, true})
            for (const auto& [method, quality] : {std::pair{0, 0.0f}, {0, 25.0f}, {1, 0.0f}, {1, 25.0f}, {2, 0.0f},
                                                  {3, 0.0f}})
                settings.push_back({method, quality, clear});

        recording::FrameCanvas canvas;
        canvas.reset(width, height);
        std::vector<std::uint32_t> changes, asTheyAre;
        long frames = 0;
        while (WebPAnimDecoderHasMoreFrames(decoder.get())) {
            std::uint8_t* pixels = nullptr;
            int timestamp = 0;
            if (!WebPAnimDecoderGetNext(decoder.get(), &pixels, &timestamp))
                throw std::runtime_error(path + ": a frame cannot be read");
            const backend::ScreenImage frame{reinterpret_cast<const std::uint32_t*>(pixels), width, height, width * 4};
            // The first frame has nothing before it to differ from, so it is taken whole.
            recording::Rect rect = frames == 0 ? recording::Rect{0, 0, width, height} : canvas.changedBy(frame);
            if (rect.empty())
                continue;
            // Each size grows by its odd bit before that bit is masked off the origin, so the far
            // edge stays put: x 5, width 4 becomes x 4, width 5, still ending at 8.
            rect.width += rect.x & 1;
            rect.height += rect.y & 1;
            rect.x &= ~1;
            rect.y &= ~1;
            canvas.takeChanges(frame, rect, changes);
            asTheyAre.resize(changes.size());
            for (int y = 0; y < rect.height; ++y)
                std::copy_n(canvas.row(rect.y + y) + rect.x, rect.width, &asTheyAre[static_cast<std::size_t>(y) * rect.width]);
            for (Setting& setting : settings) {
                // A fresh copy for each setting, since compress takes writable pixels. The first
                // frame goes in as it is even for the settings that clear.
                std::vector<std::uint32_t> pixelsToCompress = setting.clearUnchanged && frames > 0 ? changes : asTheyAre;
                compress(setting, pixelsToCompress.data(), rect.width, rect.height, rect.width);
            }
            // Frames without a change never get here, so the mean time is over compressed frames
            // only. The size printed is the total: 0.5 s over 100 frames shows as 5 ms, but the KB
            // are not divided.
            ++frames;
        }

        std::printf("%s: %ld frames that changed, each compressed lossless, exact\n", path.c_str(), frames);
        std::printf("  %-8s %-8s %-18s %10s %10s\n", "method", "quality", "unchanged pixels", "ms/frame", "KB");
        for (const Setting& setting : settings)
            std::printf("  %-8d %-8.0f %-18s %10.3f %10.0f\n", setting.method, static_cast<double>(setting.quality),
                        setting.clearUnchanged ? "clear" : "as they are",
                        setting.cpuSeconds * 1000.0 / static_cast<double>(frames),
                        static_cast<double>(setting.bytes) / 1024.0);
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "bench_webp_settings: %s\n", failure.what());
        return 1;
    }
    return 0;
}
