#pragma once
// The options the platform takes from the process arguments.

#include <optional>
#include <string>
#include <vector>

struct LaunchOptions {
    bool headless = false;
    std::optional<double> runFor;   // seconds; virtual when headless
    std::string capturePath;        // PNG of the last composed screen, at the end
    std::string scriptPath;         // touch script, headless only
    std::string photosFolder;       // the photo library; none: the user's pictures folder

    // The options, or none with the reason in `failure`.
    static std::optional<LaunchOptions> parse(const std::vector<std::string>& arguments, std::string& failure);
    static const char* usage();
};
