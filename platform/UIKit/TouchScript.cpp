/*
 * Turns the text of a touch script into a list of timed events, or into the first thing found
 * wrong with it. Reading from a file loads the whole text and hands it to the parse, which drops a
 * byte-order mark and runs a fresh Parser over the lines from top to bottom. The Parser carries
 * state from line to line (the last time, the fingers down, the ids given out, the running
 * recording), so lines must be parsed in order. A Refusal thrown at any depth ends the parse, and
 * TouchScript::parse turns it into a ScriptError.
 */
#include "UIKit/TouchScript.h"

#include "Foundation/Report.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <sys/stat.h>

namespace {

using backend::Nanoseconds;
using foundation::quoted;
using backend::TouchInput;
using backend::TouchPhase;
using backend::WheelInput;

// The carriage return counts as space, so a file with CRLF line ends reads like one with LF alone.
constexpr std::string_view whitespace = " \t\r\v\f";
constexpr const char* verbs = "down, move, up, wheel, capture, record, pick, cancel or quit";
// The last second whose nanoseconds the clock holds, about 292 years.
constexpr double latestTime = 9.2e9;

// What makes a line wrong; thrown within the parser only.
struct Refusal {
    // Holds no line number: the parse's running count supplies it.
    std::string message;
};

// The words of a line, without its comment.
std::vector<std::string_view> wordsOf(std::string_view line)
{
    // The cut falls at the first '#' even inside a word, so "capture a#b.png" names the file "a".
    // Without a '#', find gives npos and substr keeps the whole line.
    line = line.substr(0, line.find('#'));
    std::vector<std::string_view> words;
    std::size_t start = line.find_first_not_of(whitespace);
    while (start != std::string_view::npos) {
        // The last word may have no space after it; find_first_of then gives npos, which is
        // brought down to the line's size so that the length comes out right.
        const std::size_t end = std::min(line.find_first_of(whitespace, start), line.size());
        words.push_back(line.substr(start, end - start));
        start = line.find_first_not_of(whitespace, end);
    }
    return words;
}

// The whole word must be the number: "1.5x" stops at the x and is refused. from_chars ignores the
// locale, so the decimal sign is a point everywhere; it accepts "inf" and "nan", which the
// isfinite test turns away.
std::optional<double> finiteNumber(std::string_view word)
{
    double value = 0;
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (error != std::errc() || end != word.data() + word.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

class Parser {
public:
    explicit Parser(std::string photoFolder) : photoFolder_(std::move(photoFolder)) {}

    TouchScript parse(std::string_view text, std::size_t& line)
    {
        TouchScript script;
        // Counted in the caller's variable, because a Refusal leaves this function without a
        // return value and the number has to survive it.
        line = 0;
        while (!text.empty()) {
            ++line;
            const std::size_t end = std::min(text.find('\n'), text.size());
            const std::vector<std::string_view> words = wordsOf(text.substr(0, end));
            // A last line without a newline has end equal to the size, and removing more than the
            // size is undefined. For "0 quit", end is 6, end + 1 is 7, and the clip to 6 leaves
            // the text empty, which ends the loop.
            text.remove_prefix(std::min(end + 1, text.size()));
            // Blank and comment lines give no event but have been counted, so reported numbers
            // match the file.
            if (!words.empty())
                script.events.push_back(event(words, line));
        }
        // Fingers still down and a recording still running are accepted at the end of the script.
        return script;
    }

private:
    struct FingerDown {
        std::int64_t id;
        std::size_t line;
    };

    ScriptEvent event(const std::vector<std::string_view>& words, std::size_t line)
    {
        ScriptEvent event;
        event.line = line;
        // There is at least one word, since parse passes on no empty line. The time is checked
        // before the verb, so a line with both wrong is refused for its time.
        event.time = time(words[0]);
        if (words.size() < 2)
            throw Refusal{"an event follows the time: " + std::string(verbs)};
        const std::string_view verb = words[1];
        // These are views into the script's text, not copies; pick relies on that to get back the
        // spaces between them.
        const std::vector<std::string_view> fields(words.begin() + 2, words.end());
        if (verb == "down" || verb == "move" || verb == "up") {
            event.kind = ScriptEvent::Kind::touch;
            event.touches = touches(verb, fields, line);
        } else if (verb == "wheel") {
            event.kind = ScriptEvent::Kind::wheel;
            event.wheel = wheel(fields);
        } else if (verb == "capture") {
            event.kind = ScriptEvent::Kind::capture;
            if (fields.empty())
                throw Refusal{"capture needs a file name"};
            if (fields.size() > 1)
                throw Refusal{"capture takes one file name, not also " + quoted(fields[1])};
            event.path = fields[0];
        } else if (verb == "record") {
            record(event, fields, line);
        } else if (verb == "pick") {
            // The path runs from the start of the first word to the end of the last, so "pick my
            // cat.jpg" keeps both spaces, while trailing space and a comment stay out.
            event.kind = ScriptEvent::Kind::pick;
            if (fields.empty())
                throw Refusal{"pick takes one photo, a path inside the photo folder or absolute"};
            // The rest of the line, as it stands: photo names hold spaces.
            event.path = photo(std::string_view(fields.front().data(),
                                                fields.back().data() + fields.back().size() - fields.front().data()));
        } else if (verb == "cancel") {
            event.kind = ScriptEvent::Kind::cancel;
            if (!fields.empty())
                throw Refusal{"cancel takes nothing after it, not " + quoted(fields[0])};
        } else if (verb == "quit") {
            event.kind = ScriptEvent::Kind::quit;
            if (!fields.empty())
                throw Refusal{"quit takes nothing after it, not " + quoted(fields[0])};
        } else {
            throw Refusal{"unknown event " + quoted(verb) + ": expected " + verbs};
        }
        return event;
    }

    // One recording at a time: a start, then its stop (or the end of the run).
    void record(ScriptEvent& event, const std::vector<std::string_view>& fields, std::size_t line)
    {
        if (fields.empty() || (fields[0] != "start" && fields[0] != "stop"))
            throw Refusal{"record is followed by start <file> or stop"};
        if (fields[0] == "stop") {
            if (fields.size() > 1)
                throw Refusal{"record stop takes nothing after it, not " + quoted(fields[1])};
            // The form of the line is checked before the state, here as for start, so a malformed
            // line is refused for its form.
            if (!recordingSince_)
                throw Refusal{"record stop without a recording running"};
            event.kind = ScriptEvent::Kind::recordStop;
            recordingSince_.reset();
            return;
        }
        if (fields.size() < 2)
            throw Refusal{"record start needs a file name"};
        if (fields.size() > 2)
            throw Refusal{"record start takes one file name, not also " + quoted(fields[2])};
        if (recordingSince_)
            throw Refusal{"a recording is already running (line " + std::to_string(*recordingSince_) + ")"};
        event.kind = ScriptEvent::Kind::recordStart;
        event.path = fields[1];
        recordingSince_ = line;
    }

    std::string photo(std::string_view word)
    {
        std::string path(word);
        // The word is never empty, so front() is valid. With the folder "/photos", "a/b.jpg"
        // becomes "/photos/a/b.jpg"; with no folder it stays relative to the working folder.
        if (path.front() != '/' && !photoFolder_.empty())
            path = photoFolder_ + "/" + path;
        struct stat status{};
        // Checked while parsing, so a missing photo is refused before any event is played. stat
        // follows symbolic links, so a link to a regular file passes.
        if (stat(path.c_str(), &status) != 0)
            throw Refusal{"no photo " + quoted(path) + ": " + std::strerror(errno)};
        if (!S_ISREG(status.st_mode))
            throw Refusal{quoted(path) + " is not a file"};
        return path;
    }

    Nanoseconds time(std::string_view word)
    {
        const std::optional<double> seconds = finiteNumber(word);
        if (!seconds)
            throw Refusal{quoted(word) + " is not a time: a line begins with the seconds since launch"};
        if (*seconds < 0)
            throw Refusal{"time " + std::string(word) + " is negative"};
        if (*seconds > latestTime)
            throw Refusal{"time " + std::string(word) + " is past the end of the clock, " +
                          std::to_string(static_cast<long long>(latestTime)) + " seconds"};
        // An equal time passes, so several events can share one moment and stay in the order of
        // their lines.
        if (previousTime_ && *seconds < previousTime_->value)
            throw Refusal{"time " + std::string(word) + " comes before " + previousTime_->word +
                          ", the time of the event before"};
        // The word is kept beside the value so that a later message shows the time as the script
        // wrote it.
        previousTime_ = Time{*seconds, std::string(word)};
        // Converted last, once the value is known to lie between 0 and latestTime.
        return backend::toNanoseconds(*seconds);
    }

    TouchInput touches(std::string_view verb, const std::vector<std::string_view>& fields, std::size_t line)
    {
        if (fields.empty())
            throw Refusal{std::string(verb) + " needs at least one finger: <id> <x> <y>"};
        TouchInput input;
        input.phase = verb == "down" ? TouchPhase::began : verb == "move" ? TouchPhase::moved : TouchPhase::ended;
        std::vector<std::string> named;
        // Fields go in threes. In "down a 10 20 b 30", b is at 3 and its x at 4, but index 5 is
        // past the end, so the refusal asks for y.
        for (std::size_t i = 0; i < fields.size(); i += 3) {
            const std::string finger(fields[i]);
            if (i + 1 >= fields.size())
                throw Refusal{"finger " + quoted(finger) + " needs x and y"};
            if (i + 2 >= fields.size())
                throw Refusal{"finger " + quoted(finger) + " needs y after x"};
            const float x = coordinate("x", finger, fields[i + 1]);
            const float y = coordinate("y", finger, fields[i + 2]);
            // Without this, "move a 1 1 a 2 2" would give one finger two places in one event. It
            // comes before fingerId so that a repeated "down" is refused as named twice, not as
            // already down.
            if (std::find(named.begin(), named.end(), finger) != named.end())
                throw Refusal{"finger " + quoted(finger) + " is named twice in one event"};
            named.push_back(finger);
            input.touches.push_back({fingerId(input.phase, finger, line), x, y});
        }
        return input;
    }

    WheelInput wheel(const std::vector<std::string_view>& fields)
    {
        if (fields.size() != 3)
            throw Refusal{"wheel takes <x> <y> <notches>"};
        // Braces evaluate from left to right, so the first wrong field is the one reported.
        return {number("x of the wheel", fields[0]), number("y of the wheel", fields[1]),
                number("notches of the wheel", fields[2])};
    }

    float coordinate(const char* axis, const std::string& finger, std::string_view word)
    {
        return number(std::string(axis) + " of finger " + quoted(finger), word);
    }

    float number(const std::string& what, std::string_view word)
    {
        // The range is checked as a double, before narrowing: 1e39 is finite here but beyond a
        // float's largest value, about 3.4e38.
        std::optional<double> value = finiteNumber(word);
        if (value && std::abs(*value) > std::numeric_limits<float>::max())
            value.reset();   // a float would hold it as infinity
        if (!value)
            throw Refusal{what + " is not a finite number: " + quoted(word)};
        return static_cast<float>(*value);
    }

    // The backend's id for a finger of the script: one per name.
    std::int64_t fingerId(TouchPhase phase, const std::string& finger, std::size_t line)
    {
        const auto down = fingersDown_.find(finger);
        if (phase == TouchPhase::began) {
            if (down != fingersDown_.end())
                throw Refusal{"finger " + quoted(finger) + " is already down (line " +
                              std::to_string(down->second.line) + ")"};
            // A name keeps its id after the finger lifts: the first name gets 1, the second 2, and
            // a later "down" of the first finds 1 again, as try_emplace leaves an existing entry
            // alone.
            const auto [known, added] = ids_.try_emplace(finger, static_cast<std::int64_t>(ids_.size()) + 1);
            fingersDown_.emplace(finger, FingerDown{known->second, line});
            return known->second;
        }
        if (down == fingersDown_.end())
            throw Refusal{"finger " + quoted(finger) + " is not down"};
        // Copied out first, because the erase below invalidates the iterator.
        const std::int64_t id = down->second.id;
        if (phase == TouchPhase::ended)
            fingersDown_.erase(down);
        return id;
    }

    struct Time {
        double value;
        std::string word;
    };
    // Empty until the first event, which may therefore have any time in range.
    std::optional<Time> previousTime_;
    std::map<std::string, std::int64_t> ids_;
    // Holds a name from its "down" to its "up"; ids_ keeps it for the whole parse.
    std::map<std::string, FingerDown> fingersDown_;
    std::optional<std::size_t> recordingSince_;   // the line of the running recording's start
    std::string photoFolder_;
};

// unique_ptr doesn't call its deleter for null, so a failed fopen never reaches fclose.
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

bool readFile(const std::string& path, std::string& text, std::string& failure)
{
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    char buffer[4096];
    std::size_t read = 0;
    while (file && (read = std::fread(buffer, 1, sizeof buffer, file.get())) > 0)
        text.append(buffer, read);
    // fread gives 0 both at the end of the file and on an error, and ferror tells them apart. A
    // file that did not open skips the loop and is caught here first.
    if (!file || std::ferror(file.get())) {
        failure = path + ": cannot be read: " + std::strerror(errno);
        return false;
    }
    return true;
}

}

std::optional<TouchScript> TouchScript::parse(std::string_view text, ScriptError& error,
                                              const std::string& photoFolder)
{
    // Editors on some desktops begin a UTF-8 file with a byte-order mark.
    constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";
    // Left in place, the mark would become part of the first word, and a time there would be
    // refused. A text shorter than the mark just compares unequal.
    if (text.substr(0, byteOrderMark.size()) == byteOrderMark)
        text.remove_prefix(byteOrderMark.size());
    try {
        return Parser(photoFolder).parse(text, error.line);
    } catch (const Refusal& refusal) {
        error.message = refusal.message;
        return std::nullopt;
    }
}

std::optional<TouchScript> TouchScript::read(const std::string& path, std::string& failure,
                                             const std::string& photoFolder)
{
    std::string text;
    if (!readFile(path, text, failure))
        return std::nullopt;
    ScriptError error;
    std::optional<TouchScript> script = parse(text, error, photoFolder);
    if (!script)
        failure = path + ":" + std::to_string(error.line) + ": " + error.message;
    else
        script->path = path;
    return script;
}

std::string TouchScript::where(const ScriptEvent& event) const
{
    return (path.empty() ? std::string("script") : path) + ":" + std::to_string(event.line);
}
