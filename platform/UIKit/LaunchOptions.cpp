#include "UIKit/LaunchOptions.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace {

// The last second whose nanoseconds the clock holds, about 292 years: past it
// the run's end would wrap around and never come.
constexpr double latestRunFor = 9.2e9;

struct OptionHelp {
    const char* option;
    const char* meaning;
};

constexpr OptionHelp optionHelp[] = {
    {"--headless", "no window: run on a virtual clock (needs --run-for or --script)"},
    {"--run-for SECONDS", "end the run after that long (virtual time when headless)"},
    {"--capture FILE.png", "at the end, write the last screen as PNG"},
    {"--script FILE", "with --headless: play a touch script"},
    {"--window-scale N", "show the window N times the size (1, 2 or 3; by default from the display)"},
    {"--record FILE", "record every screen into an animated image (.webp or .png)"},
    {"--photos DIR", "the photo library's folder (by default the user's pictures folder)"},
    {"--help", "print this and exit"},
    {"--version", "print the name and version and exit"},
};

std::string programName()
{
    return program_invocation_short_name;
}

}

std::string LaunchOptions::usage()
{
    return "usage: " + programName() +
           " [--headless] [--run-for SECONDS] [--capture FILE.png] [--script FILE] [--window-scale N]"
           " [--record FILE.webp|FILE.png] [--photos DIR]";
}

std::string LaunchOptions::help()
{
    std::string text = usage() + "\n";
    for (const OptionHelp& entry : optionHelp) {
        std::string line = "  " + std::string(entry.option);
        line.resize(24, ' ');
        text += line + entry.meaning + "\n";
    }
    return text;
}

std::string LaunchOptions::version()
{
    return programName() + " " PELORIN_VERSION;
}

std::optional<LaunchOptions> LaunchOptions::parse(const std::vector<std::string>& arguments, std::string& failure)
{
    LaunchOptions options;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& option = arguments[i];
        auto value = [&]() -> const std::string* {
            if (i + 1 >= arguments.size()) {
                failure = option + " needs a value";
                return nullptr;
            }
            return &arguments[++i];
        };
        if (option == "--help") {
            options.showHelp = true;
        } else if (option == "--version") {
            options.showVersion = true;
        } else if (option == "--headless") {
            options.headless = true;
        } else if (option == "--run-for") {
            const std::string* seconds = value();
            if (!seconds)
                return std::nullopt;
            char* end = nullptr;
            const double parsed = std::strtod(seconds->c_str(), &end);
            if (seconds->empty() || *end != '\0' || !std::isfinite(parsed) || parsed < 0.0) {
                failure = "--run-for takes a number of seconds, 0 or more, not '" + *seconds + "'";
                return std::nullopt;
            }
            if (parsed > latestRunFor) {
                failure = "--run-for is at most " + std::to_string(static_cast<long long>(latestRunFor)) +
                          " seconds, not '" + *seconds + "'";
                return std::nullopt;
            }
            options.runFor = parsed;
        } else if (option == "--capture") {
            const std::string* path = value();
            if (!path)
                return std::nullopt;
            options.capturePath = *path;
        } else if (option == "--script") {
            const std::string* path = value();
            if (!path)
                return std::nullopt;
            options.scriptPath = *path;
        } else if (option == "--record") {
            const std::string* path = value();
            if (!path)
                return std::nullopt;
            options.recordPath = *path;
        } else if (option == "--window-scale") {
            const std::string* scale = value();
            if (!scale)
                return std::nullopt;
            if (*scale != "1" && *scale != "2" && *scale != "3") {
                failure = "--window-scale takes 1, 2 or 3, not '" + *scale + "'";
                return std::nullopt;
            }
            options.windowScale = std::stoi(*scale);
        } else if (option == "--photos") {
            const std::string* path = value();
            if (!path)
                return std::nullopt;
            if (path->empty()) {
                failure = "--photos takes a folder, not an empty name";
                return std::nullopt;
            }
            options.photosFolder = *path;
        } else {
            failure = "unknown option '" + option + "'";
            return std::nullopt;
        }
    }
    // Asked for help or the version, the rest is not checked: nothing runs.
    if (options.showHelp || options.showVersion)
        return options;
    if (!options.scriptPath.empty() && !options.headless) {
        failure = "--script runs only with --headless";
        return std::nullopt;
    }
    if (options.headless && !options.runFor && options.scriptPath.empty()) {
        failure = "--headless needs --run-for SECONDS or --script FILE to end";
        return std::nullopt;
    }
    return options;
}
