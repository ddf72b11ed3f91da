#include "UIKit/LaunchOptions.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <getopt.h>

namespace {

// The last second whose nanoseconds the clock holds, about 292 years: past it
// the run's end would wrap around and never come.
constexpr double latestRunFor = 9.2e9;

// Reads an option's value into the options: false, with the reason in
// `failure`, for a value the option does not take. A flag's value is null.
using ReadOption = bool (*)(LaunchOptions& options, const char* value, std::string& failure);

struct OptionEntry {
    const char* name;        // without the leading "--"
    const char* value;       // what the value is called, for --help; null for a flag
    const char* usageValue;  // what it is called in the usage line, if not the same
    bool inUsage;            // listed in the usage line
    const char* meaning;     // for --help
    ReadOption read;
    char letter = 0;         // its one-letter name ("-h"), if it has one
};

// A path, taken as it stands.
template <std::string LaunchOptions::*path>
bool readPath(LaunchOptions& options, const char* value, std::string&)
{
    options.*path = value;
    return true;
}

template <bool LaunchOptions::*flag>
bool readFlag(LaunchOptions& options, const char*, std::string&)
{
    options.*flag = true;
    return true;
}

bool readRunFor(LaunchOptions& options, const char* value, std::string& failure)
{
    const std::string seconds = value;
    char* end = nullptr;
    const double parsed = std::strtod(seconds.c_str(), &end);
    if (seconds.empty() || *end != '\0' || !std::isfinite(parsed) || parsed < 0.0) {
        failure = "--run-for takes a number of seconds, 0 or more, not '" + seconds + "'";
        return false;
    }
    if (parsed > latestRunFor) {
        failure = "--run-for is at most " + std::to_string(static_cast<long long>(latestRunFor)) + " seconds, not '" +
                  seconds + "'";
        return false;
    }
    options.runFor = parsed;
    return true;
}

bool readWindowScale(LaunchOptions& options, const char* value, std::string& failure)
{
    const std::string scale = value;
    char* end = nullptr;
    const double parsed = std::strtod(scale.c_str(), &end);
    if (scale.empty() || *end != '\0' || !(parsed >= 1.0 && parsed <= 4.0)) {
        failure = "--window-scale takes a number from 1 to 4 (2, or 1.5), not '" + scale + "'";
        return false;
    }
    options.windowScale = parsed;
    return true;
}

bool readPhotos(LaunchOptions& options, const char* value, std::string& failure)
{
    if (*value == '\0') {
        failure = "--photos takes a folder, not an empty name";
        return false;
    }
    options.photosFolder = value;
    return true;
}

// Every option, in the order of the usage line and of --help.
constexpr OptionEntry optionTable[] = {
    {"headless", nullptr, nullptr, true, "no window: run on a virtual clock (needs --run-for or --script)",
     readFlag<&LaunchOptions::headless>},
    {"run-for", "SECONDS", nullptr, true, "end the run after that long (virtual time when headless)", readRunFor},
    {"capture", "FILE.png", nullptr, true, "at the end, write the last screen as PNG",
     readPath<&LaunchOptions::capturePath>},
    {"script", "FILE", nullptr, true, "with --headless: play a touch script", readPath<&LaunchOptions::scriptPath>},
    {"window-scale", "N", nullptr, true,
     "open the window N window pixels a point (1 to 4, fractions too; by default from the display), "
     "lowered to fit the display",
     readWindowScale},
    {"capture-at-scale", nullptr, nullptr, false,
     "captures of a window run at the window's pixels (320 x 480 times its scale), not 320 x 480",
     readFlag<&LaunchOptions::captureAtScale>},
    {"record", "FILE", "FILE.webp|FILE.png", true, "record every screen into an animated image (.webp or .png)",
     readPath<&LaunchOptions::recordPath>},
    {"photos", "DIR", nullptr, true, "the photo library's folder (by default the user's pictures folder)", readPhotos},
    {"help", nullptr, nullptr, false, "print this and exit", readFlag<&LaunchOptions::showHelp>, 'h'},
    {"version", nullptr, nullptr, false, "print the name and version and exit", readFlag<&LaunchOptions::showVersion>},
};

constexpr int optionCount = static_cast<int>(std::size(optionTable));
// getopt_long's code for an option of the table: its index, past the characters.
constexpr int firstOptionCode = 256;

std::string programName()
{
    return program_invocation_short_name;
}

std::vector<option> longOptions()
{
    std::vector<option> options;
    for (int i = 0; i < optionCount; ++i)
        options.push_back({optionTable[i].name, optionTable[i].value ? required_argument : no_argument, nullptr,
                           firstOptionCode + i});
    options.push_back({});
    return options;
}

// getopt_long's letters, after the flags that lead them.
std::string shortOptions(const char* flags)
{
    std::string letters = flags;
    for (const OptionEntry& entry : optionTable)
        if (entry.letter)
            letters += entry.letter;
    return letters;
}

// The option of a code getopt_long gave: by its index, or by its letter; -1
// for none.
int optionIndex(int code)
{
    if (code >= firstOptionCode && code < firstOptionCode + optionCount)
        return code - firstOptionCode;
    for (int i = 0; i < optionCount; ++i)
        if (optionTable[i].letter && optionTable[i].letter == code)
            return i;
    return -1;
}

// getopt_long takes "--head" for "--headless", and "-hx" for "-h -x"; an
// option here is named whole.
bool namedWhole(const std::string& argument, const OptionEntry& entry)
{
    if (entry.letter && argument == std::string{'-', entry.letter})
        return true;
    const std::string whole = std::string("--") + entry.name;
    return argument == whole || argument.rfind(whole + "=", 0) == 0;
}

}

std::string LaunchOptions::usage()
{
    std::string text = "usage: " + programName();
    for (const OptionEntry& entry : optionTable) {
        if (!entry.inUsage)
            continue;
        text.append(" [--").append(entry.name);
        if (entry.value)
            text.append(" ").append(entry.usageValue ? entry.usageValue : entry.value);
        text.append("]");
    }
    return text;
}

std::string LaunchOptions::help()
{
    std::string text = usage() + "\n";
    for (const OptionEntry& entry : optionTable) {
        std::string line = "  ";
        if (entry.letter)
            line.append("-").append(1, entry.letter).append(", ");
        line.append("--").append(entry.name);
        if (entry.value)
            line.append(" ").append(entry.value);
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
    // getopt_long reads a C argument vector, led by the program's name.
    std::vector<std::string> words{programName()};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    const int argc = static_cast<int>(words.size());
    const std::vector<option> table = longOptions();

    LaunchOptions options;
    // ':' first: a missing value is told apart from an unknown option. '+':
    // the options end at the first word that is not one (or at "--").
    const std::string letters = shortOptions("+:");
    opterr = 0;
    optind = 0;   // glibc: start afresh
    for (;;) {
        const int at = optind == 0 ? 1 : optind;
        const int code = getopt_long(argc, argv.data(), letters.c_str(), table.data(), nullptr);
        if (code == -1)
            break;
        // A missing value names its option in optopt.
        const int index = optionIndex(code == ':' ? optopt : code);
        if (index < 0 || !namedWhole(words[at], optionTable[index])) {
            failure = "unknown option '" + words[at] + "'";
            return std::nullopt;
        }
        if (code == ':') {
            failure = "--" + std::string(optionTable[index].name) + " needs a value";
            return std::nullopt;
        }
        if (!optionTable[index].read(options, optarg, failure))
            return std::nullopt;
    }
    // The program takes no other arguments.
    if (optind < argc) {
        failure = "unknown option '" + words[optind] + "'";
        return std::nullopt;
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
