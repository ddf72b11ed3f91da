/*
 * Runs a program as a child process with its output sent to files in a temporary folder, and reads
 * them back once it has ended. Using files instead of pipes means the child can't block on a full
 * pipe while the parent only waits. The folder object lives until of() returns, so the files must
 * be read before that. Small helpers for folders and files follow.
 */
#include "ProgramRun.h"

#include "LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

ProgramRun ProgramRun::of(const std::string& program, const std::vector<std::string>& arguments,
                          const std::vector<std::string>& environment)
{
    ProgramRun run;
    TemporaryFolder folder;
    const std::string outputPath = folder.file("stdout");
    const std::string errorsPath = folder.file("stderr");

    std::vector<std::string> variables;
    for (char** entry = environ; *entry; ++entry)
        variables.emplace_back(*entry);
    for (const std::string& change : environment) {
        const std::string name = change.substr(0, change.find('='));
        // The old entry goes first, so a name is never listed twice and the last change to it
        // wins. Comparing up to the '=' spares longer names: "PATH=x" removes "PATH=/bin" but not
        // "PATHS=1".
        std::erase_if(variables, [&](const std::string& v) { return v.compare(0, name.size() + 1, name + "=") == 0; });
        if (change.find('=') != std::string::npos)
            variables.push_back(change);
    }

    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    // These pointers borrow the text of the strings in variables, which must not change from here
    // until the spawn.
    std::vector<char*> envp;
    for (std::string& variable : variables)
        envp.push_back(variable.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errorsPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns the error number itself, hence strerror on the result and not on errno.
    if (spawned != 0) {
        run.errors = std::string("cannot start ") + program + ": " + std::strerror(spawned);
        return run;
    }
    // A run that hangs is ended, so that a fault shows as a failure, not a stall.
    int waited = 0;
    bool ended = false;
    // 600 polls with a tenth of a second between them make the 60 seconds. With WNOHANG, waitpid
    // gives 0 while the child still runs.
    for (int tenths = 0; tenths < 600 && !ended; ++tenths) {
        ended = waitpid(pid, &waited, WNOHANG) == pid;
        if (!ended)
            usleep(100000);
    }
    if (!ended) {
        kill(pid, SIGKILL);
        // Reaps the killed child. As ended stays false, the status remains -1.
        waitpid(pid, &waited, 0);
        run.errors = "(ended after 60 seconds)\n";
    }
    if (ended && WIFEXITED(waited))
        run.status = WEXITSTATUS(waited);
    run.output = readFile(outputPath);
    // Appended, so that the note about a timeout stays in front; its newline keeps it off the
    // first log line, which would otherwise not match.
    run.errors += readFile(errorsPath);
    run.logMessages = logMessagesIn(run.errors);
    return run;
}

TemporaryFolder::TemporaryFolder()
{
    // mkdtemp replaces the six X's in place, so it needs a string of its own to write to.
    std::string pattern = testing::TempDir() + "pelorin-XXXXXX";
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a temporary folder");
    path_ = pattern;
}

TemporaryFolder::~TemporaryFolder()
{
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string readFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

std::vector<std::string> filesIn(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // The directory iterator gives entries in no set order.
    std::sort(names.begin(), names.end());
    return names;
}

void writeFile(const std::string& path, const std::string& text)
{
    std::ofstream file(path, std::ios::binary);
    file << text;
}
