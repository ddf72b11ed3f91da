#include "UIKit/LaunchOptions.h"

#include <cmath>
#include <cstdlib>

const char* LaunchOptions::usage()
{
    return "usage: pelorin [--headless] [--run-for SECONDS] [--capture FILE.png] [--script FILE] [--photos DIR]";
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
        if (option == "--headless") {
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
