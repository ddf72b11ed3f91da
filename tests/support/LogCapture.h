#pragma once
// Captures what the process writes to standard error while it lives, and reads
// the log lines back without their date, time, name and process id.

#include <string>
#include <vector>

class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // Ends the capture (once) and yields the log messages, in order.
    const std::vector<std::string>& messages();
    const std::string& text();

private:
    void finish();
    bool capturing_ = true;
    std::string text_;
    std::vector<std::string> messages_;
};

// The messages of NSLog lines in a text: "2026-12-21 08:15:52.123 pelorin[42] hello" gives "hello".
std::vector<std::string> logMessagesIn(const std::string& text);
