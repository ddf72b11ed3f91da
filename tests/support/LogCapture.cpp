/*
 * Captures standard error through GoogleTest and picks the log messages out of it. Both accessors
 * and the destructor go through finish(), which ends the capture at the first call; later calls
 * find the stored results.
 */
#include "LogCapture.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>

LogCapture::LogCapture()
{
    testing::internal::CaptureStderr();
}

LogCapture::~LogCapture()
{
    finish();
}

void LogCapture::finish()
{
    if (!capturing_)
        return;
    capturing_ = false;
    text_ = testing::internal::GetCapturedStderr();
    messages_ = logMessagesIn(text_);
}

const std::vector<std::string>& LogCapture::messages()
{
    finish();
    return messages_;
}

const std::string& LogCapture::text()
{
    finish();
    return text_;
}

std::vector<std::string> logMessagesIn(const std::string& text)
{
    // The name part takes no brackets, so a bracketed number inside the message stays in the
    // message. A line without the prefix is dropped.
    static const std::regex logLine(R"(^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{3} [^\[\]]+\[\d+\] (.*)$)");
    std::vector<std::string> messages;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::smatch match;
        if (std::regex_match(line, match, logLine))
            messages.push_back(match[1]);
    }
    return messages;
}
