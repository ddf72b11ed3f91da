// An hour of use, headless: the program plays a seeded touch script of
// flicks, pinches and taps on the photo button (the picker then picks a photo
// or is cancelled), and is watched from outside.
// It passes when the program ends by itself with status 0, every log line is
// one of the program's own with finite numbers, the cube is on the screen in
// the capture of every minute (a rotation that is not finite draws nothing),
// and the resident memory grows by no more than the allowance after the
// first minute. The allowance covers one step that is Mesa's own: llvmpipe's
// upload of the cube's client-side vertex arrays takes a new 1 MiB buffer once,
// at its 16384th frame (4 min 33 s), and none after that.

#include "CommandLine.h"
#include "SoakScript.h"

#include <cairo.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

extern char** environ;

namespace {

struct Sample {
    int minutesDone;   // captures written so far
    long residentKiB;
};

long residentKiB(pid_t pid)
{
    std::ifstream statm("/proc/" + std::to_string(pid) + "/statm");
    long size = 0;
    long resident = 0;
    statm >> size >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// The picker's library: one photo, orange all over, so that the cube in it
// still lights the centre of the screen.
std::string writePhotoLibrary(const std::string& folder)
{
    std::filesystem::create_directory(folder);
    cairo_surface_t* photo = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 64, 48);
    cairo_t* cairo = cairo_create(photo);
    cairo_set_source_rgb(cairo, 1.0, 0.5, 0.1);
    cairo_paint(cairo);
    cairo_destroy(cairo);
    const cairo_status_t status = cairo_surface_write_to_png(photo, (folder + "/orange.png").c_str());
    cairo_surface_destroy(photo);
    if (status != CAIRO_STATUS_SUCCESS)
        throw std::runtime_error("cannot write the photo library in " + folder);
    return "orange.png";
}

bool exists(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

pid_t spawn(const std::vector<std::string>& command, const std::string& errorsPath)
{
    std::vector<char*> arguments;
    for (const std::string& argument : command)
        arguments.push_back(const_cast<char*>(argument.c_str()));
    arguments.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errorsPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t child = 0;
    const int failure = posix_spawn(&child, arguments[0], &actions, nullptr, arguments.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failure != 0)
        throw std::runtime_error("cannot start " + command[0] + ": " + std::strerror(failure));
    return child;
}

// The lines the program logs, and nothing else: a number is finite when
// printf's %f writes digits.
std::vector<std::string> malformedLines(const std::string& errors, std::size_t& lines)
{
    static const std::regex wellFormed(
        R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} pelorin\[\d+\] )"
        R"((touches ended|-?\d+\.\d{6} new spin vector = |-?\d+\.\d{6} = dist initial > final|)"
        R"(-?\d+\.\d{6} = \[precisionTimer elapsedSeconds\]))");
    std::vector<std::string> malformed;
    std::istringstream text(errors);
    lines = 0;
    for (std::string line; std::getline(text, line); ++lines)
        if (!std::regex_match(line, wellFormed))
            malformed.push_back(line);
    return malformed;
}

// Whether the middle of the screen shows something: the cube holds the
// centre whichever way it turns, as long as its zoom is above 0.
bool showsTheCube(const std::string& path)
{
    cairo_surface_t* image = cairo_image_surface_create_from_png(path.c_str());
    bool lit = false;
    if (cairo_surface_status(image) == CAIRO_STATUS_SUCCESS && cairo_image_surface_get_width(image) > 160 &&
        cairo_image_surface_get_height(image) > 240) {
        const unsigned char* row = cairo_image_surface_get_data(image) + 240 * cairo_image_surface_get_stride(image);
        std::uint32_t pixel = 0;
        std::memcpy(&pixel, row + 160 * 4, sizeof pixel);
        lit = (pixel & 0xffffffu) != 0;
    }
    cairo_surface_destroy(image);
    return lit;
}

}

int main(int argc, char* argv[])
{
    try {
        const bench::CommandLine options(argc, argv, {"seed", "minutes", "program", "allowance-kib", "keep"});
        bench::SoakPlan plan;
        plan.seed = static_cast<unsigned>(options.integer("seed", 1));
        plan.minutes = static_cast<int>(options.integer("minutes", 60));
        const long allowanceKiB = options.integer("allowance-kib", 2048);
        const bool keep = options.text("keep", "no") == "yes";
        if (plan.minutes < 2)
            throw std::invalid_argument("--minutes takes 2 or more");

        char folderPattern[] = "/tmp/pelorin-soak-XXXXXX";
        if (!mkdtemp(folderPattern))
            throw std::runtime_error("cannot make a temporary folder");
        const std::string folder = folderPattern;
        plan.captureFolder = folder;
        const std::string photos = folder + "/photos";
        plan.photo = writePhotoLibrary(photos);
        const std::string scriptPath = folder + "/soak.txt";
        const std::string errorsPath = folder + "/stderr.txt";
        std::ofstream(scriptPath) << bench::soakScript(plan);

        const auto started = std::chrono::steady_clock::now();
        const pid_t child = spawn(
            {options.text("program", PELORIN_PROGRAM), "--headless", "--photos", photos, "--script", scriptPath},
            errorsPath);
        std::vector<Sample> samples;
        int status = 0;
        int minutesDone = 0;
        while (waitpid(child, &status, WNOHANG) == 0) {
            while (minutesDone < plan.minutes && exists(bench::captureOfMinute(plan, minutesDone + 1)))
                ++minutesDone;
            samples.push_back({minutesDone, residentKiB(child)});
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

        std::ostringstream errors;
        errors << std::ifstream(errorsPath).rdbuf();
        std::size_t lines = 0;
        const std::vector<std::string> malformed = malformedLines(errors.str(), lines);
        std::vector<int> dark;
        for (int minute = 1; minute <= plan.minutes; ++minute)
            if (!showsTheCube(bench::captureOfMinute(plan, minute)))
                dark.push_back(minute);

        // The baseline is the most the program held in its second minute.
        long baseline = 0;
        long most = 0;
        for (const Sample& sample : samples) {
            if (sample.minutesDone == 1)
                baseline = std::max(baseline, sample.residentKiB);
            if (sample.minutesDone >= 1)
                most = std::max(most, sample.residentKiB);
        }
        // A leak grows on: what the second half adds to the most held at its start.
        long atHalf = 0;
        long mostInSecondHalf = 0;
        for (const Sample& sample : samples) {
            if (sample.minutesDone <= plan.minutes / 2)
                atHalf = std::max(atHalf, sample.residentKiB);
            else
                mostInSecondHalf = std::max(mostInSecondHalf, sample.residentKiB);
        }
        const bool exited = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        const bool flat = baseline > 0 && most - baseline <= allowanceKiB;

        std::printf("soak: %d minutes of virtual time, seed %u, in %.1f s\n", plan.minutes, plan.seed, seconds);
        std::printf("  exit: %s\n", exited ? "status 0" : "FAILED");
        std::printf("  log lines: %zu, malformed: %zu\n", lines, malformed.size());
        for (std::size_t i = 0; i < malformed.size() && i < 5; ++i)
            std::printf("    %s\n", malformed[i].c_str());
        std::printf("  captures without the cube: %zu of %d\n", dark.size(), plan.minutes);
        std::printf("  resident memory, KiB, at the end of minutes:");
        for (int minute = 1; minute <= plan.minutes; minute += std::max(1, plan.minutes / 10)) {
            auto at = std::find_if(samples.begin(), samples.end(),
                                   [minute](const Sample& s) { return s.minutesDone >= minute; });
            if (at != samples.end())
                std::printf(" %d: %ld", minute, at->residentKiB);
        }
        std::printf("\n  growth after the first minute: %ld KiB (allowance %ld KiB) %s\n", most - baseline,
                    allowanceKiB, flat ? "flat" : "NOT flat");
        std::printf("  growth in the second half: %ld KiB\n", std::max(0L, mostInSecondHalf - atHalf));
        if (keep)
            std::printf("  script, log and captures kept in %s\n", folder.c_str());
        else
            std::filesystem::remove_all(folder);
        return exited && malformed.empty() && dark.empty() && flat ? 0 : 1;
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "bench_soak: %s\n", failure.what());
        return 1;
    }
}
