#pragma once
// The one way the program writes a file. The bytes go to a file of their own
// beside the target (TARGET.partial-PID-N, created exclusively, so no other
// writer shares it and no link is followed), which is flushed to the disk and
// then renamed over the target in one step, and the folder is flushed so that
// the rename lasts. A failure at any step, or an end without commit(),
// removes that file at once and leaves the target as it was; failure() then
// says the system's reason ("No space left on device").
//
// A file that replaces another keeps the permissions of the one it replaces;
// a new one gets the usual ones (0666 less the umask), unless others are given.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

struct StagedFileOptions {
    // Skips both flushes to the disk. Only for a file that copies what is
    // kept elsewhere (a thumbnail of a photo): a crash may then lose the
    // file, but still never leaves part of it under the target's name.
    bool durable = true;
    // The file's permission bits, whatever it replaces.
    std::optional<unsigned> permissions;
};

class StagedFile {
public:
    using Options = StagedFileOptions;

    // A new file staged for `path`, or none with the reason (the folder is
    // missing or cannot be written, the path is a folder) in `failure`.
    static std::unique_ptr<StagedFile> create(const std::string& path, std::string& failure, Options options = {});
    // The whole file at once: create, write and commit.
    static bool writeFile(const std::string& path, const void* data, std::size_t size, std::string& failure,
                          Options options = {});

    ~StagedFile();
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;

    // Appends; false once any step has failed.
    bool write(const void* data, std::size_t size);
    // Overwrites bytes already written, at `offset` from the start.
    bool writeAt(std::uint64_t offset, const void* data, std::size_t size);
    // Puts the file under the target's name; false, with the file gone, when
    // that or anything before it failed.
    bool commit();

    const std::string& failure() const { return failure_; }

private:
    StagedFile(int descriptor, std::string stagedPath, std::string targetPath, Options options);
    bool flush();
    bool writeAll(std::uint64_t offset, const char* data, std::size_t size);
    bool fail(int error);
    void discard();

    int descriptor_;
    std::string stagedPath_;
    std::string targetPath_;
    Options options_;
    std::string buffer_;
    std::uint64_t written_ = 0;   // bytes handed to the file so far
    std::string failure_;
    bool finished_ = false;   // committed, or discarded after a failure
};
