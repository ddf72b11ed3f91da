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
    std::string recordPath;         // every presented screen, as an animated .webp or .png
    double windowScale = 0;         // window pixels per point; 0: from the display
    bool captureAtScale = false;   // captures of a window run at its pixels, not in points
    bool showHelp = false;          // print the usage and end
    bool showVersion = false;       // print the name and version and end
    std::string photosFolder;       // the photo library; none: the user's pictures folder

    // The options, or none with the reason in `failure`.
    static std::optional<LaunchOptions> parse(const std::vector<std::string>& arguments, std::string& failure);
    // One line: how to call the program.
    static std::string usage();
    // The usage, then one line an option, for --help.
    static std::string help();
    static std::string version();
};
