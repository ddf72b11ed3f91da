#pragma once
// Runs a program to its end, with standard output and error captured.

#include <string>
#include <vector>

struct ProgramRun {
    int status = -1;   // the exit status; -1 when it did not exit by itself
    std::string output;
    std::string errors;
    std::vector<std::string> logMessages;   // the NSLog lines, without their prefix

    // Extra environment: "NAME=value" sets, "NAME" (without =) removes.
    static ProgramRun of(const std::string& program, const std::vector<std::string>& arguments,
                         const std::vector<std::string>& environment = {});
};

// A fresh folder under the test's temporary folder, gone when the object goes.
class TemporaryFolder {
public:
    TemporaryFolder();
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

std::string readFile(const std::string& path);
// The names of what the folder holds, sorted.
std::vector<std::string> filesIn(const std::string& folder);
void writeFile(const std::string& path, const std::string& text);
