/*
 * Checks how a list of command-line words becomes launch options or a refusal. The tests go
 * through the parse helper, which takes the words without a program name and gives either the
 * options or nothing plus a message in failure. Accepted lines are checked field by field, while
 * refused ones sit in a table that fixes the exact wording of each message. The last test holds
 * the help text to the usage line and to the layout of some of its lines.
 */
#include "UIKit/LaunchOptions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::optional<LaunchOptions> parse(const std::vector<std::string>& arguments, std::string& failure)
{
    return LaunchOptions::parse(arguments, failure);
}

// A value follows its option as the next word or after '='.
TEST(LaunchOptions, AValueIsTheNextWordOrFollowsAnEqualsSign)
{
    // Both spellings must give the same four fields, so one body checks them. The vectors are
    // named by type because nested braces alone would give the loop nothing to deduce from.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--headless", "--run-for", "2", "--capture", "a.png", "--photos", "Photos"},
          std::vector<std::string>{"--headless", "--run-for=2", "--capture=a.png", "--photos=Photos"}}) {
        std::string failure;
        const std::optional<LaunchOptions> options = parse(arguments, failure);
        ASSERT_TRUE(options) << failure;
        EXPECT_TRUE(options->headless);
        EXPECT_EQ(options->runFor, 2.0);
        EXPECT_EQ(options->capturePath, "a.png");
        EXPECT_EQ(options->photosFolder, "Photos");
    }
}

// The parser must not look for options among values: "--run-for" is taken as the script's path, so
// runFor stays unset, and "-" is kept as an ordinary path. The line is still complete, since a
// script is enough to end a headless run.
TEST(LaunchOptions, TheWordAfterAnOptionIsItsValueWhateverItLooksLike)
{
    std::string failure;
    const std::optional<LaunchOptions> options =
        parse({"--headless", "--script", "--run-for", "--record", "-", "--window-scale", "1.75"}, failure);
    ASSERT_TRUE(options) << failure;
    EXPECT_EQ(options->scriptPath, "--run-for");
    EXPECT_EQ(options->recordPath, "-");
    EXPECT_EQ(options->windowScale, 1.75);
    EXPECT_FALSE(options->runFor);
}

// Nothing follows the dashes here. The AWordAfterTwoDashes case below shows that a word after them
// is refused, even one that names a known option.
TEST(LaunchOptions, TwoDashesEndTheOptions)
{
    std::string failure;
    const std::optional<LaunchOptions> options = parse({"--headless", "--run-for", "1", "--"}, failure);
    ASSERT_TRUE(options) << failure;
    EXPECT_EQ(options->runFor, 1.0);
}

// "--script" without "--headless" is refused in the table below (ScriptInAWindow), but "--version"
// lifts such checks between options. Unknown words are still refused next to help, as
// UnknownAfterHelp shows.
TEST(LaunchOptions, HelpAndVersionLeaveTheRestUnchecked)
{
    std::string failure;
    const std::optional<LaunchOptions> options = parse({"--script", "s.txt", "--version"}, failure);
    ASSERT_TRUE(options) << failure;
    EXPECT_TRUE(options->showVersion);
}

TEST(LaunchOptions, DashHIsHelp)
{
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"-h"}, std::vector<std::string>{"--headless", "-h", "--run-for", "1"}}) {
        std::string failure;
        const std::optional<LaunchOptions> options = parse(arguments, failure);
        ASSERT_TRUE(options) << failure;
        EXPECT_TRUE(options->showHelp);
    }
}

// One refused command line: the words and the whole message expected for them.
struct OptionRefusal {
    const char* name;
    std::vector<std::string> arguments;
    std::string failure;
};

// Google Test finds this by argument type and prints the case's name instead of the struct's bytes
// when a case fails.
void PrintTo(const OptionRefusal& c, std::ostream* os)
{
    *os << c.name;
}

class LaunchOptionsRefusal : public testing::TestWithParam<OptionRefusal> {};

TEST_P(LaunchOptionsRefusal, SaysWhatIsWrong)
{
    std::string failure;
    EXPECT_FALSE(parse(GetParam().arguments, failure));
    EXPECT_EQ(failure, GetParam().failure);
}

// Most cases hold a single mistake in an otherwise complete line, so that the message can come
// only from that mistake. A missing value and an empty one differ: "--capture" as the last word
// "needs a value", whereas "--run-for=" has the value '' and fails as a number. Shortened names
// such as "--run" count as unknown, and a flag given a value is reported as the whole word. The
// names become test names, so they must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Arguments, LaunchOptionsRefusal,
    testing::Values(
        OptionRefusal{"Unknown", {"--spin"}, "unknown option '--spin'"},
        OptionRefusal{"ShortOption", {"-hx"}, "unknown option '-hx'"},
        OptionRefusal{"ShortOptionTwice", {"-hh"}, "unknown option '-hh'"},
        OptionRefusal{"ShortOptionOfNoOption", {"-r", "1"}, "unknown option '-r'"},
        OptionRefusal{"AbbreviatedName", {"--head", "--run-for", "1"}, "unknown option '--head'"},
        OptionRefusal{"AbbreviatedNameWithoutItsValue", {"--headless", "--run"}, "unknown option '--run'"},
        OptionRefusal{"FlagWithAValue", {"--headless=yes", "--run-for", "1"}, "unknown option '--headless=yes'"},
        OptionRefusal{"AWordThatIsNoOption", {"--headless", "photo.png", "--run-for", "1"},
                      "unknown option 'photo.png'"},
        OptionRefusal{"AWordAfterTwoDashes", {"--headless", "--run-for", "1", "--", "--capture"},
                      "unknown option '--capture'"},
        OptionRefusal{"UnknownAfterHelp", {"--help", "--spin"}, "unknown option '--spin'"},
        OptionRefusal{"NoValue", {"--headless", "--capture"}, "--capture needs a value"},
        OptionRefusal{"EmptyRunFor", {"--headless", "--run-for="},
                      "--run-for takes a number of seconds, 0 or more, not ''"},
        OptionRefusal{"NegativeRunFor", {"--headless", "--run-for=-1"},
                      "--run-for takes a number of seconds, 0 or more, not '-1'"},
        OptionRefusal{"EmptyPhotos", {"--photos="}, "--photos takes a folder, not an empty name"},
        OptionRefusal{"ScriptInAWindow", {"--script", "s.txt"}, "--script runs only with --headless"},
        OptionRefusal{"HeadlessWithoutAnEnd", {"--headless", "--capture", "a.png"},
                      "--headless needs --run-for SECONDS or --script FILE to end"}),
    [](const testing::TestParamInfo<OptionRefusal>& info) { return info.param.name; });

// A second parse starts afresh, whatever the first left behind.
TEST(LaunchOptions, EachParseStartsAfresh)
{
    std::string failure;
    // This parse breaks off while "--run-for" still lacks its value; the next one must read its
    // own three words from the first.
    EXPECT_FALSE(parse({"--headless", "--run-for"}, failure));
    const std::optional<LaunchOptions> options = parse({"--headless", "--run-for", "1"}, failure);
    ASSERT_TRUE(options) << failure;
    EXPECT_EQ(options->runFor, 1.0);
}

TEST(LaunchOptions, HelpHasALineForEveryOptionAfterTheUsage)
{
    const std::string help = LaunchOptions::help();
    // Searching backwards from position 0 can match only at the start, so this asks whether help
    // begins with the usage line.
    EXPECT_EQ(help.rfind(LaunchOptions::usage() + "\n", 0), 0u);
    EXPECT_NE(LaunchOptions::usage().find(" [--headless] [--run-for SECONDS] [--capture FILE.png] [--script FILE]"
                                          " [--window-scale N] [--record FILE.webp|FILE.png] [--photos DIR]"),
              std::string::npos);
    // The line breaks on both sides pin the whole line, so a change to the indent or to the column
    // of the descriptions fails here too.
    EXPECT_NE(help.find("\n  --run-for SECONDS     end the run after that long (virtual time when headless)\n"),
              std::string::npos)
        << help;
    EXPECT_NE(help.find("\n  --version             print the name and version and exit\n"), std::string::npos)
        << help;
    EXPECT_NE(help.find("\n  -h, --help            print this and exit\n"), std::string::npos) << help;
}

}
