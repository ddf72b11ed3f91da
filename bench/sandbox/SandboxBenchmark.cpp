// The sandbox's own cost: a decoder started until it answers, one request's
// round trip, and a 12-megapixel photo's hand-over (its descriptor in, its
// pixels back in shared memory) against the same decode in this process.

#include "CommandLine.h"
#include "TestPhoto.h"
#include "TimedRuns.h"

#include "ImageIO/PhotoDecoding.h"
#include "Sandbox/DecoderPool.h"
#include "Sandbox/SandboxedDecoding.h"
#include "Sandbox/SandboxedRowStream.h"

#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <unistd.h>
#include <vector>

namespace {

// Times the same photo work done in this process and through a decoder pool, and prints a line for
// each measurement. main writes the test photo, opens it once and uses that one descriptor for
// every request. Start-up is measured with a new pool in each run; everything after it shares a
// second pool. Whole photo, thumbnail and streamed rows are then each timed both ways, so that
// their lines can be compared in pairs.
void print(const char* what, const bench::Summary& summary)
{
    std::printf("  %-44s %s\n", what, bench::describe(summary, 1000, "ms").c_str());
}

}

int main(int argc, char* argv[])
{
    const bench::CommandLine options(argc, argv, {"runs", "photo"});
    const int runs = static_cast<int>(options.integer("runs", 15));
    const std::string path = options.text("photo", "/tmp/pelorin-sandbox-bench.jpg");
    bench::writeTestPhoto(path, true);
    const FileDescriptor photo(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    // Carries the bare descriptor number, so photo has to stay open as long as requests are made
    // with it.
    const sandbox::PhotoToDecode handed{photo.get(), true, path};
    std::printf("sandbox: a %d x %d JPEG, %d runs each\n", bench::photoWidth, bench::photoHeight, runs);

    std::string failure;
    print("a decoder started, to its first answer", bench::timed(runs, [&] {
              // Made inside the timed function, so each run pays for starting a decoder, and for
              // taking the pool down again.
              sandbox::DecoderPool pool;
              imageio::Properties properties;
              if (!sandbox::readProperties(pool, handed, imageio::maxPixels, properties, failure))
                  std::fprintf(stderr, "%s\n", failure.c_str());
          }));

    sandbox::DecoderPool pool;
    imageio::Properties properties;
    // An untimed request first, so that start-up does not fall into the round trips below.
    sandbox::readProperties(pool, handed, imageio::maxPixels, properties, failure);
    // Ten times as many runs as the others: 150 for the default 15.
    print("the header, from a decoder ready", bench::timed(runs * 10, [&] {
              sandbox::readProperties(pool, handed, imageio::maxPixels, properties, failure);
          }));
    // A thumbnail size of 0 asks for the whole photo. Making the image is part of the time,
    // because the sandboxed call also ends with a CGImage.
    const auto here = [&](std::size_t thumbnail) {
        imageio::PhotoBytes bytes(photo.get());
        imageio::Request request;
        request.thumbnailSize = thumbnail;
        imageio::Decoded decoded;
        imageio::decodePhoto(bytes, request, true, decoded, failure);
        Ref<CGImage> image = std::move(decoded.canvas).makeImage();
    };
    const bench::Summary wholeHere = bench::timed(runs, [&] { here(0); });
    const bench::Summary wholeThere = bench::timed(runs, [&] {
        Ref<CGImage> image = sandbox::decodeImage(pool, handed, imageio::maxPixels, 0, failure, nullptr);
    });
    print("the whole photo, decoded here", wholeHere);
    print("the whole photo, in a decoder, handed over", wholeThere);
    // The medians are in seconds: 0.095 there and 0.080 here would print 15.00 ms. It is a
    // difference of two measurements, so noise can move it either way.
    std::printf("  %-44s %.2f ms\n", "  so the hand-over of the pixels (48 MB)", (wholeThere.median - wholeHere.median) * 1000);
    const bench::Summary thumbnailHere = bench::timed(runs, [&] { here(150); });
    const bench::Summary thumbnailThere = bench::timed(runs, [&] {
        Ref<CGImage> image = sandbox::decodeImage(pool, handed, imageio::maxPixels, 150, failure, nullptr);
    });
    print("a thumbnail of 150, decoded here", thumbnailHere);
    print("a thumbnail of 150, in a decoder", thumbnailThere);
    const auto streamed = [&](bool sandboxed) {
        // Room for 16 rows at four bytes a pixel, reused for each band.
        std::vector<std::uint8_t> band(std::size_t{bench::photoWidth} * 4 * 16);
        std::unique_ptr<imageio::RowStream> rows;
        imageio::PhotoBytes bytes(photo.get());
        if (sandboxed)
            rows = sandbox::streamRows(pool, handed, imageio::maxPixels, bench::photoWidth, bench::photoHeight, failure);
        else
            rows = imageio::streamPhotoRows(bytes, {}, bench::photoWidth, bench::photoHeight, failure);
        // Without a stream the loop does not run. The last band takes only the rows left: a height
        // of 40 is read as 16, 16 and 8.
        for (std::size_t y = 0; rows && y < rows->height(); y += 16)
            rows->read(band.data(), rows->width() * 4, std::min<std::size_t>(16, rows->height() - y));
    };
    print("the rows streamed, here", bench::timed(runs, [&] { streamed(false); }));
    print("the rows streamed, from a decoder", bench::timed(runs, [&] { streamed(true); }));
    ::unlink(path.c_str());
    return 0;
}
